/*
 * Recognises variable files by the exact header line that VarFileHeader writes, and takes the
 * Markdown file's name back out of it. VisitOwnVarFiles walks a folder and asks SourceOfVarFile
 * about each candidate; OwnVarFiles is the same walk, gathered into a vector.
 */
#include "md/stale_files.h"

#include <string_view>

#include "base/folder_list.h"
#include "md/md_stop.h"
#include "md/var_text.h"

namespace prsloom {

namespace {

constexpr std::size_t HeaderReadLimit = 4096;

}  // namespace

std::string SourceOfVarFile(const std::string& name) {
  if (KindOfPath(name) != PathKind::File) return {};
  const std::string start = Must(ReadFileStart(name, HeaderReadLimit));
  const std::size_t lineEnd = start.find('\n');
  // A first line that doesn't end within the read limit can't be matched, so the file counts as
  // foreign.
  if (lineEnd == std::string::npos) return {};
  const std::string_view line = std::string_view(start).substr(0, lineEnd + 1);
  // The header with an empty name, split where the name goes.
  const std::string empty = VarFileHeader("");
  // The search starts at 1 to pass the semicolon that opens the comment. The next one begins the
  // tail, "; edits here are lost", so the name belongs between the two parts.
  const std::string_view head = std::string_view(empty).substr(0, empty.find(';', 1));
  const std::string_view tail = std::string_view(empty).substr(head.size());
  // With "<=", a header that holds no name is refused too.
  if (line.size() <= head.size() + tail.size() || line.substr(0, head.size()) != head ||
      !line.ends_with(tail)) {
    return {};
  }
  const std::string_view source = line.substr(head.size(), line.size() - head.size() - tail.size());
  if (source.find("&#") != std::string_view::npos) return {};
  return std::string(source);
}

std::vector<OwnVarFile> OwnVarFiles(const std::string& folder, bool recursive) {
  std::vector<OwnVarFile> files;
  VisitOwnVarFiles(
      folder, recursive, [](const std::string&) { return false; },
      [&](const OwnVarFile& file) { files.push_back(file); });
  return files;
}

void VisitOwnVarFiles(const std::string& folder, bool recursive,
                      const std::function<bool(const std::string& name)>& passOver,
                      const std::function<void(const OwnVarFile&)>& visit) {
  if (KindOfPath(folder) != PathKind::Folder) return;
  Must(VisitFolderEntries(folder, [&](const std::string& entry, PathKind kind) {
    // Hidden folders are left out along with hidden files.
    if (entry[0] == '.') return;
    const std::string name =
        folder.empty() || folder.back() == '/' ? folder + entry : folder + "/" + entry;
    if (kind == PathKind::Folder && recursive) {
      VisitOwnVarFiles(name, true, passOver, visit);
    } else if (kind == PathKind::File && entry.ends_with(".var") && !passOver(name)) {
      std::string source = SourceOfVarFile(name);
      if (!source.empty()) visit({name, std::move(source)});
    }
  }));
}

}  // namespace prsloom
