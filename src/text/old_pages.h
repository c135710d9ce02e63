// The pages that the run must not read as they stand on the disk: old pages
// opened for writing over and not emptied yet, and the one page being written
// in pieces while it is made. Pages do not nest, so there are few at a time.
// Kept for the units of the disk layer; no other unit includes this.
#ifndef PRSLOOM_TEXT_OLD_PAGES_H_
#define PRSLOOM_TEXT_OLD_PAGES_H_

#include <string_view>

#include "text/disk.h"

namespace prsloom {

// Records the old page open at `fd`, not emptied yet.
void AddUnemptiedPage(int fd, const FileIdentity& identity);

// Takes the page on `fd` off the record; false when it was not on it.
bool TakeOffUnemptied(int fd);

// A reading of the file `identity` is about to begin: an old page of that
// file is emptied now, as if it had been truncated when it was created, and
// true returned. It is an ordinary page being written from then on. Stops
// the run when it cannot be emptied.
bool EmptyOldPageOf(const FileIdentity& identity, std::string_view name);

// As EmptyOldPageOf, for a descriptor opened for reading whose identity was
// not taken; no call at all while no old page waits.
void EmptyOldPageOpenedAs(int fd, std::string_view name);

// True when the descriptor `fd` is an old page not emptied yet, as seen by a
// reading that must change nothing.
bool IsUnemptiedPage(int fd);

// `file` is the page being written in pieces while it is made, from now on.
void MarkEarlyPage(const OpenFile& file);

// The page on `fd`, if it was marked, is complete or dropped.
void ForgetEarlyPage(int fd);

// True when the file `identity`, or the file open at `fd`, is the page being
// written in pieces; no call at all while there is none.
bool IsEarlyPage(const FileIdentity& identity);
bool IsEarlyPageOpenedAs(int fd);

// An old page closed or dropped before it was written ends empty, as it
// would have been from its creation; so does a page of which only some
// pieces were written.
void EmptyIfUnwritten(OpenFile& file);

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_OLD_PAGES_H_
