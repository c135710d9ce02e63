// One inotify instance per wait: the set of folders changes with every run.
#include "site_watch/file_watch.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

#include "base/file_read.h"
#include "base/path_names.h"

namespace prsloom {
namespace {

// IN_CLOSE_WRITE reports a written file when its writer closes it, and IN_MOVED_TO catches editors
// that write a temporary file and rename it over the old one.
constexpr uint32_t ChangeEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ATTRIB;

// Keeps the final slash, so that folder plus leaf is a path again: "posts/a.md" gives "posts/",
// and "a.md" gives "./".
std::string FolderOf(const std::string& name) {
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string("./") : name.substr(0, slash + 1);
}

std::string EndingOf(const std::string& leaf) {
  size_t dot = leaf.rfind('.');
  // A leading dot starts a hidden name and not an ending: ".profile" has none, while "a.tar.gz"
  // has ".gz".
  return dot == std::string::npos || dot == 0 ? std::string() : leaf.substr(dot);
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

// The name that an event in `folder` on `leaf` stands for, or "".
std::string NameOfEvent(const WatchSet& watch, const std::string& folder, const std::string& leaf) {
  // Listed files come first, so that the result is spelled as the caller gave it: an event on
  // "./a.md" returns "a.md" if that was the name added.
  auto file = watch.Files.find(folder + leaf);
  if (file != watch.Files.end()) return file->second;
  if (watch.AnyFileFolders.count(folder) != 0) return folder == "./" ? leaf : folder + leaf;
  auto endings = watch.NewFileEndings.find(folder);
  if (endings != watch.NewFileEndings.end() && endings->second.count(EndingOf(leaf)) != 0)
    return folder == "./" ? leaf : folder + leaf;
  return std::string();
}

struct Watcher {
  int Fd = -1;
  std::map<int, std::string> FolderOfWatch;
  ~Watcher() {
    // Closing the inotify descriptor also removes its watches, so each return from WaitForChange
    // cleans up.
    if (Fd >= 0) close(Fd);
  }
};

// Reads the events that are waiting; returns the first name they stand for.
std::string ReadEvents(const Watcher& watcher, const WatchSet& watch, std::string* error) {
  alignas(inotify_event) char buffer[65536];
  ssize_t got = read(watcher.Fd, buffer, sizeof buffer);
  if (got < 0) {
    // The descriptor does not block, so EAGAIN only means that no event is waiting.
    if (errno != EINTR && errno != EAGAIN) *error = std::string("inotify: ") + strerror(errno);
    return std::string();
  }
  std::string first;
  for (ssize_t at = 0; at < got;) {
    const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
    // Records vary in length, as `len` counts the name and its padding. The step comes before the
    // `continue` below, which would otherwise loop on the same record.
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    auto folder = watcher.FolderOfWatch.find(event->wd);
    // An event without a name concerns the watched folder itself and not an entry in it.
    if (event->len == 0 || folder == watcher.FolderOfWatch.end()) continue;
    std::string name = NameOfEvent(watch, folder->second, event->name);
    if (first.empty()) first = name;
  }
  return first;
}

// Waits up to `ms` (forever when negative) for events or the stop; 1 = events,
// 0 = time is up, -1 = stop or failure.
int WaitForEvents(int inotifyFd, int stopFd, int ms) {
  pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
  for (;;) {
    int ready = poll(fds, stopFd >= 0 ? 2 : 1, ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return -1;
    if (ready == 0) return 0;
    // The stop is tested first, so it wins when events are ready in the same round.
    if (stopFd >= 0 && fds[1].revents != 0) return -1;
    return 1;
  }
}

}  // namespace

void AddWatchedFile(WatchSet* watch, const std::string& name) {
  std::string folder = FolderOf(name);
  // A folder is looked at once: a site names thousands of files in each.
  if (watch->Folders.count(folder) == 0 && KindOfPath(folder) != PathKind::Folder) return;
  watch->Files[folder + LeafOf(name)] = name;
  watch->Folders.insert(folder);
}

void AddWatchedFileAndSiblings(WatchSet* watch, const std::string& name) {
  AddWatchedFile(watch, name);
  std::string folder = FolderOf(name);
  std::string ending = EndingOf(LeafOf(name));
  // AddWatchedFile may have skipped the folder, so endings are recorded only for a folder that is
  // in the set.
  if (!ending.empty() && watch->Folders.count(folder) != 0)
    watch->NewFileEndings[folder].insert(ending);
}

void AddWatchedFolder(WatchSet* watch, const std::string& folder) {
  if (KindOfPath(folder) != PathKind::Folder) return;
  std::string key = folder.empty() || folder == "." ? std::string("./") : folder + "/";
  watch->Folders.insert(key);
  watch->AnyFileFolders.insert(key);
}

timespec FileClockNow() {
  // The kernel stamps a file from its coarse clock of real time.
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}

timespec NextFileClockTick() {
  // A file may also be given the finer clock's time, which runs ahead of the
  // coarse one by up to a tick: wait until the coarse clock is past it.
  timespec start{};
  clock_gettime(CLOCK_REALTIME, &start);
  timespec now = FileClockNow();
  // A tick is a few milliseconds; the bound only guards a clock set back.
  for (int i = 0; i < 1000 && !Before(start, now); ++i) {
    const timespec pause{0, 500 * 1000};
    nanosleep(&pause, nullptr);
    now = FileClockNow();
  }
  return now;
}

std::string ChangedSince(const WatchSet& watch, const timespec& since, const WatchSet& elsewhere) {
  for (const auto& [path, name] : watch.Files) {
    struct stat info;
    if (stat(name.c_str(), &info) == 0 && !Before(info.st_mtim, since)) return name;
  }
  // A file new to a folder whose new files count was known to no one when
  // the build began: its status time, set when it was made or moved in, is
  // what tells it from one that was there.
  std::set<std::string> folders = watch.AnyFileFolders;
  for (const auto& [folder, endings] : watch.NewFileEndings) folders.insert(folder);
  for (const std::string& folder : folders) {
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) continue;
    std::string found;
    while (const dirent* entry = readdir(listing)) {
      const std::string leaf = entry->d_name;
      if (leaf == "." || leaf == ".." || watch.Files.count(folder + leaf) != 0 ||
          elsewhere.Files.count(folder + leaf) != 0)
        continue;
      const std::string name = NameOfEvent(watch, folder, leaf);
      struct stat info;
      if (!name.empty() && fstatat(dirfd(listing), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          !Before(info.st_ctim, since)) {
        found = name;
        break;
      }
    }
    closedir(listing);
    if (!found.empty()) return found;
  }
  return std::string();
}

WaitResult WaitForChange(const WatchSet& watch, int stopFd, int settleMs, int maxSettleMs,
                         const std::function<std::string()>& changedBefore) {
  WaitResult result;
  Watcher watcher;
  watcher.Fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watcher.Fd < 0) {
    result.Error = std::string("inotify: ") + strerror(errno);
    return result;
  }
  for (const std::string& folder : watch.Folders) {
    int wd = inotify_add_watch(watcher.Fd, folder.c_str(), ChangeEvents);
    if (wd < 0) {
      result.Error = "cannot watch " + folder + ": " + strerror(errno);
      return result;
    }
    watcher.FolderOfWatch[wd] = folder;
  }
  if (changedBefore) {
    result.Changed = changedBefore();
    if (!result.Changed.empty()) return result;
  }
  // Events on unrelated files in a watched folder yield "", so the wait goes on until a name comes
  // back.
  while (result.Changed.empty()) {
    if (WaitForEvents(watcher.Fd, stopFd, -1) < 0) return result;
    result.Changed = ReadEvents(watcher, watch, &result.Error);
    if (!result.Error.empty()) return result;
  }
  // An editor's save is often several writes: wait until they are over.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxSettleMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    // With settleMs 100 and maxSettleMs 1000, a round that starts 950 ms after the first change
    // waits 50 ms; past the limit the wait is 0, and poll only checks for pending events.
    int wait =
        static_cast<int>(std::min<long long>(settleMs, std::max<long long>(0, left.count())));
    int got = WaitForEvents(watcher.Fd, stopFd, wait);
    // A stop while settling drops the change already found, so that the caller sees a stop and not
    // a change.
    if (got < 0) return WaitResult{};
    if (got == 0) break;
    // Empties the queue, or poll would report the same events again at once. The names are
    // ignored: `Changed` keeps the first one, and even an unrelated file's event restarts the
    // quiet period.
    ReadEvents(watcher, watch, &result.Error);
  }
  return result;
}

}  // namespace prsloom
