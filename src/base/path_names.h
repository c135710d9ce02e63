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

// The folder part of `path`, without its slash: "a/b" for "a/b/c.html", ""
// for a name without a folder, "/" for a name right under the top.
std::string ParentOf(const std::string& path);

// The last name of `path`: "c.html" for "a/b/c.html".
std::string LeafOf(const std::string& path);

// `path` below the folder named `top`, spelled from the current folder:
// "out/a.html" for "out" and "a.html", "a.html" for "." and "a.html", and
// `top` itself for an empty path.
std::string PathBelow(const std::string& top, const std::string& path);

}  // namespace prsloom

#endif  // PRSLOOM_BASE_PATH_NAMES_H_
