/*
 * Remembers which files being written still hold bytes that a reading must not take as they stand.
 * Old pages wait in a list until they are emptied or taken off it, while the page written in
 * pieces has a single slot. Readings are matched by file identity, since they may come through
 * another descriptor; the writing side uses its own descriptor.
 */
#include "text/old_pages.h"

#include <cerrno>
#include <vector>

#include "text/disk_calls.h"

namespace prsloom {

namespace {

struct UnemptiedPage {
  int Fd;
  FileIdentity Identity;
};
std::vector<UnemptiedPage> unemptiedPages;

// The page being written in pieces while it is made, if any (descriptor -1
// when none).
int earlyPageFd = -1;
FileIdentity earlyPage;

}  // namespace

void AddUnemptiedPage(int fd, const FileIdentity& identity) {
  unemptiedPages.push_back({fd, identity});
}

bool TakeOffUnemptied(int fd) {
  for (auto page = unemptiedPages.begin(); page != unemptiedPages.end(); ++page) {
    if (page->Fd != fd) continue;
    unemptiedPages.erase(page);
    return true;
  }
  return false;
}

bool EmptyOldPageOf(const FileIdentity& identity, std::string_view name) {
  for (const UnemptiedPage& page : unemptiedPages) {
    if (page.Identity != identity) continue;
    // Copied because the erase in TakeOffUnemptied invalidates `page`; for the same reason the
    // loop is left right after.
    const int fd = page.Fd;
    TakeOffUnemptied(fd);
    if (TruncateDescriptor(fd, 0) != 0) StopWithOsError("create", name, errno);
    return true;
  }
  return false;
}

void EmptyOldPageOpenedAs(int fd, std::string_view name) {
  if (unemptiedPages.empty()) return;
  EmptyOldPageOf(DescriptorIdentity(fd), name);
}

bool IsUnemptiedPage(int fd) {
  if (unemptiedPages.empty()) return false;
  const FileIdentity identity = DescriptorIdentity(fd);
  for (const UnemptiedPage& page : unemptiedPages)
    if (page.Identity == identity) return true;
  return false;
}

void MarkEarlyPage(const OpenFile& file) {
  // Repeated calls for one page cost no identity lookup, but ForgetEarlyPage must run before the
  // descriptor number is reused, or the old identity would stay.
  if (earlyPageFd == file.Fd) return;
  earlyPageFd = file.Fd;
  earlyPage = file.Identity.Known() ? file.Identity : DescriptorIdentity(file.Fd);
}

void ForgetEarlyPage(int fd) {
  // The identity is left behind, so every test of it checks the descriptor first.
  if (earlyPageFd == fd) earlyPageFd = -1;
}

bool IsEarlyPage(const FileIdentity& identity) { return earlyPageFd >= 0 && identity == earlyPage; }

bool IsEarlyPageOpenedAs(int fd) { return earlyPageFd >= 0 && DescriptorIdentity(fd) == earlyPage; }

void EmptyIfUnwritten(OpenFile& file) {
  if (file.PiecesPending) {
    file.PiecesPending = false;
    ForgetEarlyPage(file.Fd);
    (void)TruncateDescriptor(file.Fd, 0);
  }
  if (!file.OverOldPage) return;
  file.OverOldPage = false;
  // A page that a reading has already emptied is off the record and is not truncated again here.
  if (TakeOffUnemptied(file.Fd)) (void)TruncateDescriptor(file.Fd, 0);
}

}  // namespace prsloom
