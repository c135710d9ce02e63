/*
 * Lists a folder in two phases: a read loop packs the names into one string and notes where each
 * one lies, then, with the folder closed, those spans are sorted and handed out. Because the
 * visits start only after the read has ended well, a failure partway reaches the caller before any
 * entry does. The collecting function runs on the visiting one, so both give the same order and
 * the same failures.
 */
#include "base/folder_list.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace prsloom {

Result<std::vector<std::string>> FolderEntries(const std::string& name) {
  std::vector<std::string> names;
  Status listed =
      VisitFolderEntries(name, [&](const std::string& entry, PathKind) { names.push_back(entry); });
  if (!listed.Ok()) return listed;
  return names;
}

Status VisitFolderEntries(const std::string& name,
                          const std::function<void(const std::string& entry, PathKind kind)>& visit) {
  DIR* folder = ::opendir(name.c_str());
  if (folder == nullptr) return Failed("open the folder", name, errno);
  std::string bytes;  // the names, one after the other
  struct Span {
    std::size_t At, Size;
    unsigned char Type;  // the folder's word on what it is, or DT_UNKNOWN
  };
  std::vector<Span> spans;
  errno = 0;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view entryName = entry->d_name;
    if (entryName != "." && entryName != "..") {
      spans.push_back({bytes.size(), entryName.size(), entry->d_type});
      bytes += entryName;
    }
    // readdir gives null both at the end and on failure, and only errno tells them apart, so it is
    // zeroed before every call.
    errno = 0;
  }
  // Kept before closedir, which may set errno itself.
  const int error = errno;
  ::closedir(folder);
  if (error != 0) return Failed("read the folder", name, error);
  auto nameAt = [&](const Span& span) {
    return std::string_view(bytes).substr(span.At, span.Size);
  };
  // Only the small spans move in the sort, while the packed bytes stay put. string_view compares
  // bytes as unsigned, so "Z" comes before "a" and ASCII before UTF-8 names.
  std::sort(spans.begin(), spans.end(),
            [&](const Span& a, const Span& b) { return nameAt(a) < nameAt(b); });
  const std::string prefix = name.empty() || name.back() == '/' ? name : name + "/";
  std::string entry;
  for (const Span& span : spans) {
    entry.assign(nameAt(span));
    // A link, or a file system that does not say, needs a look of its own.
    PathKind kind = span.Type == DT_REG   ? PathKind::File
                    : span.Type == DT_DIR ? PathKind::Folder
                                          : PathKind::Other;
    if (span.Type == DT_LNK || span.Type == DT_UNKNOWN) kind = KindOfPath(prefix + entry);
    visit(entry, kind);
  }
  return {};
}

}  // namespace prsloom
