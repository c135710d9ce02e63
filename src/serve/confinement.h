// Opening what a request names without leaving the served folder: whatever
// links or swapped folders lie on the way, what is opened lies beneath the
// root, and what was opened is checked, not its name.
#ifndef PRSLOOM_SERVE_CONFINEMENT_H_
#define PRSLOOM_SERVE_CONFINEMENT_H_

#include <string>

namespace prsloom {

// Opens `path` (names joined by "/", none "." or "..") beneath the folder
// `rootFd` without leaving it, whatever links or swapped folders lie on the
// way; -1 when it leads out or cannot be opened. A file is opened without
// waiting (a pipe does not block). OpenBeneathByWalk does it with openat and
// O_NOFOLLOW a name at a time, for kernels without openat2; absolute links
// are refused by both.
int OpenBeneath(int rootFd, const std::string& path);
int OpenBeneathByWalk(int rootFd, const std::string& path);

// True when what `fd` is open at lies inside `root` (an absolute path without
// links), as /proc tells, and, unless `dotted`, is reached through no name
// that begins with a dot (a link inside the root may lead to one). When /proc
// cannot tell, the kernel's check beneath the root stands.
bool OpenedInside(int fd, const std::string& root, bool dotted);

}  // namespace prsloom

#endif  // PRSLOOM_SERVE_CONFINEMENT_H_
