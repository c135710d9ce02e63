// Names of files as text: the normal form the companions compare and keep
// in sets, and whether one name lies within a folder. Nothing here looks at
// the disk but for the current folder, to make an absolute name relative.
#ifndef PRSLOOM_BASE_PATH_NAMES_H_
#define PRSLOOM_BASE_PATH_NAMES_H_

#include <string>

namespace prsloom {

// `name` relative to the current folder, with "." and ".." segments and
// doubled or final slashes taken out: "./out//a/../b.html" is "out/b.html".
// An absolute name is made relative to the current folder.
std::string NormalPath(const std::string& name);

// True when the normal path `name` is `folder` or lies below it.
bool PathWithin(const std::string& name, const std::string& folder);

}  // namespace prsloom

#endif  // PRSLOOM_BASE_PATH_NAMES_H_
