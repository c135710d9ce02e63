// The file system as prsloom-md sees it: folders walked in name order, files
// read whole, and files replaced whole or not at all. Every failure becomes a
// FatalStop whose report names the file and the reason.
#ifndef PRSLOOM_MD_MD_DISK_H_
#define PRSLOOM_MD_MD_DISK_H_

#include <string>
#include <vector>

namespace prsloom {

// What a name denotes; a name holding a NUL byte denotes nothing.
enum class PathKind { Missing, File, Folder, Other };
PathKind KindOfPath(const std::string& name);

// The names in folder `name`, "." and ".." left out, sorted byte by byte.
std::vector<std::string> FolderEntries(const std::string& name);

// Reads `name` whole.
std::string ReadFileBytes(const std::string& name);

// Reads at most `limit` bytes from the start of `name`.
std::string ReadFileStart(const std::string& name, std::size_t limit);

// Makes folder `name` and the folders above it that are missing.
void MakeFolders(const std::string& name);

// Gives `name` the contents `bytes`: does nothing when it holds them already,
// otherwise writes a temporary file beside it and renames that over it, so a
// reader sees the old file or the new one, never a part. True when written.
bool ReplaceFile(const std::string& name, const std::string& bytes);

// Removes file `name`; a file that is gone already is no failure.
void RemoveFile(const std::string& name);

}  // namespace prsloom

#endif  // PRSLOOM_MD_MD_DISK_H_
