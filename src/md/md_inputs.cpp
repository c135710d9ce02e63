#include "md/md_inputs.h"

#include <unordered_set>
#include <utility>

#include "md/md_disk.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A folder's .md files, and those of its folders, in name order; names that
// start with "." (hidden files, our own temporary files) are passed over.
void CollectFolder(const std::string& folder, NameList& files) {
  VisitFolderEntries(folder, [&](const std::string& entry, PathKind kind) {
    if (entry[0] == '.') return;
    std::string name = JoinPath(folder, entry);
    if (kind == PathKind::Folder) {
      CollectFolder(name, files);
    } else if (kind == PathKind::File && EndsWith(entry, ".md")) {
      files.push_back(name);
    }
  });
}

}  // namespace

NameList CollectInputs(const std::vector<std::string>& inputs) {
  NameList files;
  for (const std::string& input : inputs) {
    switch (KindOfPath(input)) {
      case PathKind::Folder:
        CollectFolder(input, files);
        break;
      case PathKind::File:
        files.push_back(input);
        break;
      case PathKind::Missing:
        Stop(Printable(input) + ": no such file or folder");
      case PathKind::Other:
        Stop(Printable(input) + ": not a file or folder");
    }
  }
  if (inputs.size() > 1) {
    // A file named twice is converted once, where it was first named.
    NameList unique;
    std::unordered_set<std::string_view> seen;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (seen.insert(files[i]).second) unique.push_back(files[i]);
    }
    files = std::move(unique);
  }
  files.Bytes.shrink_to_fit();
  files.Ends.shrink_to_fit();
  return files;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string StemOf(const std::string& source) {
  const std::size_t slash = source.rfind('/');
  std::string stem = slash == std::string::npos ? source : source.substr(slash + 1);
  if (EndsWith(stem, ".md")) stem.resize(stem.size() - 3);
  return stem;
}

std::string VarNameOf(const std::string& source, const MdOptions& options) {
  if (!options.OutDir.empty()) return JoinPath(options.OutDir, StemOf(source) + ".var");
  return (EndsWith(source, ".md") ? source.substr(0, source.size() - 3) : source) + ".var";
}

bool IsUnderFolderInput(const std::string& source, const MdOptions& options) {
  for (const std::string& input : options.Inputs) {
    const std::string prefix = JoinPath(input, "");
    if (source.compare(0, prefix.size(), prefix) == 0 && KindOfPath(input) == PathKind::Folder) {
      return true;
    }
  }
  return false;
}

}  // namespace prsloom
