// Opening what a request names without leaving the served folder: whatever
// links or swapped folders lie on the way, what is opened lies beneath the
// root, and what was opened is checked, not its name.
#ifndef PRSLOOM_SERVE_CONFINEMENT_H_
#define PRSLOOM_SERVE_CONFINEMENT_H_

#include <string>

namespace prsloom {

// Opens `path` (names joined by "/", none "." or "..") beneath the folder
// `rootFd` with the companions' confined open (base/confined_tree.h), which
// never leaves it whatever links or swapped folders lie on the way; a link
// is followed while it stays beneath, an absolute one never. A file is opened
// without waiting (a pipe does not block). -1 when it leads out or cannot be
// opened.
int OpenServed(int rootFd, const std::string& path);

// True when what `fd` is open at lies inside `root` (an absolute path without
// links), as /proc tells, and, unless `dotted`, is reached through no name
// that begins with a dot (a link inside the root may lead to one). When /proc
// cannot tell, the kernel's check beneath the root stands.
bool OpenedInside(int fd, const std::string& root, bool dotted);

}  // namespace prsloom

#endif  // PRSLOOM_SERVE_CONFINEMENT_H_
