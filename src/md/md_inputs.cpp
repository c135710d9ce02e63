#include "md/md_inputs.h"

#include <unordered_set>
#include <utility>

#include "base/folder_list.h"
#include "base/shown_text.h"
#include "md/md_stop.h"
#include "md/post_date.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

bool EqualsLower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

const std::string_view MarkdownExtensions[] = {".md", ".markdown", ".mdown", ".mkd", ".mkdn"};

// The name without its folders.
std::string_view BaseName(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// True for a page bundle's own post: "index" with a Markdown extension.
bool IsBundleIndex(std::string_view entry) {
  const std::size_t size = MarkdownExtensionSize(entry);
  return size != 0 && EqualsLower(entry.substr(0, entry.size() - size), "index");
}

// What the run found beside the posts.
struct Found {
  NameList& Posts;
  std::vector<std::string>& Others;
  SeenVarFiles* VarFiles;
};

// A folder's Markdown files, and those of its folders, in name order; names
// that start with "." (hidden files, our own temporary files) are passed
// over, and so are the variable files that the run writes beside the posts.
// A folder below the top one that holds "index.md" is a page bundle: that
// file is its post, and the rest of the folder is the post's own.
void CollectFolder(const std::string& folder, bool top, Found& found) {
  if (!top) {
    for (const std::string& entry : Must(FolderEntries(folder))) {
      if (entry[0] != '.' && IsBundleIndex(entry) &&
          KindOfPath(JoinPath(folder, entry)) == PathKind::File) {
        found.Posts.push_back(JoinPath(folder, entry));
        if (found.VarFiles != nullptr) found.VarFiles->Whole = false;
        return;
      }
    }
  }
  Must(VisitFolderEntries(folder, [&](const std::string& entry, PathKind kind) {
    if (entry[0] == '.') return;
    std::string name = JoinPath(folder, entry);
    if (kind == PathKind::Folder) {
      CollectFolder(name, false, found);
    } else if (kind == PathKind::File && MarkdownExtensionSize(entry) != 0 &&
               !EqualsLower(entry.substr(0, entry.size() - MarkdownExtensionSize(entry)),
                            "_index")) {
      found.Posts.push_back(name);
    } else if (!entry.ends_with(".var")) {
      found.Others.push_back(std::move(name));
    } else if (kind == PathKind::File && found.VarFiles != nullptr) {
      found.VarFiles->Names.push_back(name);
    }
  }));
}

}  // namespace

std::size_t MarkdownExtensionSize(std::string_view name) {
  for (const std::string_view extension : MarkdownExtensions) {
    if (name.size() > extension.size() &&
        EqualsLower(name.substr(name.size() - extension.size()), extension)) {
      return extension.size();
    }
  }
  return 0;
}

NameList CollectInputs(const std::vector<std::string>& inputs, std::vector<std::string>& others,
                       SeenVarFiles* varFiles) {
  NameList files;
  Found found{files, others, varFiles};
  for (const std::string& input : inputs) {
    switch (KindOfPath(input)) {
      case PathKind::Folder:
        CollectFolder(input, true, found);
        break;
      case PathKind::File:
        files.push_back(input);
        break;
      case PathKind::Missing:
        Stop(ShownName(input) + ": no such file or folder");
      case PathKind::Other:
        Stop(ShownName(input) + ": not a file or folder");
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

std::string FileStemOf(const std::string& source) {
  std::string_view stem = BaseName(source);
  stem.remove_suffix(MarkdownExtensionSize(stem));
  // A bundle's post, "index.md", is named by its folder.
  const std::size_t slash = source.rfind('/');
  if (EqualsLower(stem, "index") && slash != std::string::npos) {
    const std::string_view folder = BaseName(std::string_view(source).substr(0, slash));
    if (!folder.empty() && folder != "." && folder != "..") return std::string(folder);
  }
  return std::string(stem);
}

std::string StemOf(const std::string& source) {
  const std::string stem = FileStemOf(source);
  std::string_view date;
  return std::string(SplitDatedName(stem, date));
}

std::string_view SplitDatedName(std::string_view stem, std::string_view& date) {
  date = {};
  PostDate parsed;
  if (stem.size() > 11 && stem[10] == '-' && ParsePostDate(stem.substr(0, 10), parsed)) {
    date = stem.substr(0, 10);
    return stem.substr(11);
  }
  return stem;
}

std::string VarNameOf(const std::string& source, const MdOptions& options) {
  if (!options.OutDir.empty()) return JoinPath(options.OutDir, FileStemOf(source) + ".var");
  return source.substr(0, source.size() - MarkdownExtensionSize(source)) + ".var";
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
