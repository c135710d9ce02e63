// Folders made beneath the folder of the pages, by descriptors (the
// companions' confined tree): each part is made and opened relative to the
// one above it, never through a link, so no name in an address can lead a
// folder outside that folder.
#ifndef PRSLOOM_MD_FOLDERS_BENEATH_H_
#define PRSLOOM_MD_FOLDERS_BENEATH_H_

#include <string>
#include <vector>

namespace prsloom {

// Makes `root` when it is missing, then the folder of every file of `paths`
// (names relative to `root`, "/" between parts, no "." or ".." part) beneath
// it. Stops with a report naming the folder when a part of it is a link or
// no folder, or the system refuses.
void MakeFoldersBeneath(const std::string& root, const std::vector<std::string>& paths);

}  // namespace prsloom

#endif  // PRSLOOM_MD_FOLDERS_BENEATH_H_
