// Folders as the companions list them: the names they hold, in byte order,
// with what each denotes where the folder itself tells.
#ifndef PRSLOOM_BASE_FOLDER_LIST_H_
#define PRSLOOM_BASE_FOLDER_LIST_H_

#include <functional>
#include <string>
#include <vector>

#include "base/file_read.h"
#include "base/status.h"

namespace prsloom {

// The names in folder `name`, "." and ".." left out, sorted byte by byte. A
// failure is "open the folder" or "read the folder" of `name`.
Result<std::vector<std::string>> FolderEntries(const std::string& name);

// Hands the names that FolderEntries(name) gives to `visit`, one at a time,
// in the same order, with what KindOfPath says of each: a folder of many
// files costs the bytes of their names, not a string each, and no look at
// a file or folder that the folder itself tells apart. Nothing is visited
// when the folder cannot be read whole.
Status VisitFolderEntries(const std::string& name,
                          const std::function<void(const std::string& entry, PathKind kind)>& visit);

}  // namespace prsloom

#endif  // PRSLOOM_BASE_FOLDER_LIST_H_
