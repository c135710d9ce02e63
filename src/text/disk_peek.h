// Files and folders looked at for explanations, once a run has stopped or
// beside a run, never changing it: these report nothing, stop nothing and are
// not counted by the seam.
#ifndef PRSLOOM_TEXT_DISK_PEEK_H_
#define PRSLOOM_TEXT_DISK_PEEK_H_

#include <string>
#include <vector>

namespace prsloom {

// Reads `name` whole into `bytes`; false when it cannot (bytes is then empty).
bool PeekWholeFile(const std::string& name, std::string& bytes);

// The names in the folder `folder` ("" is the current folder), sorted; none
// when it cannot be read.
std::vector<std::string> FolderNames(const std::string& folder);

// True when `name` denotes an existing folder.
bool IsFolderName(const std::string& name);

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_DISK_PEEK_H_
