// Waits for a change to any of a set of files, with inotify: the folder of
// each file is watched, so that a file an editor replaces, or one that does
// not exist yet, is seen when it appears.
#ifndef PRSLOOM_SITE_WATCH_FILE_WATCH_H_
#define PRSLOOM_SITE_WATCH_FILE_WATCH_H_

#include <time.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace prsloom {

struct WatchSet {
  std::map<std::string, std::string> Files;  // "folder/" + leaf, as events name it -> name given
  std::set<std::string> Folders;             // "folder/", "./" for a name without a folder
  // Folders in which a new or changed file with one of these endings counts too
  // (a new Markdown post), by folder.
  std::map<std::string, std::set<std::string>> NewFileEndings;
  // Folders in which any new, changed or removed entry counts (a site's static files).
  std::set<std::string> AnyFileFolders;
};

// Adds `name` unless its folder does not exist.
void AddWatchedFile(WatchSet* watch, const std::string& name);

// As AddWatchedFile, and any file of the same folder whose name ends like
// `name`'s (".md") counts as a change too.
void AddWatchedFileAndSiblings(WatchSet* watch, const std::string& name);

// Watches the folder `folder` (a name without the final "/"), in which every
// new, changed or removed entry counts as a change; nothing when it is no folder.
void AddWatchedFolder(WatchSet* watch, const std::string& folder);

// The file clock: the time that a file written now is given at the least. It
// moves in ticks of a few milliseconds, so a file written just after a
// reading of a finer clock may carry a time before that reading; the stamps
// that ChangedSince compares with come from this clock instead. (A file may
// also be given the finer time, which is never before this clock's.)
timespec FileClockNow();

// Waits until the file clock has passed the present time of the finer clock
// and returns its reading: a file written before the call then counts as
// older than the stamp, and one written after it as changed since. A build
// takes its stamps so, at the cost of a few milliseconds each.
timespec NextFileClockTick();

// Returns the first watched file whose modification time is not before
// `since` (a reading of FileClockNow), or "" when there is none: a change
// made while the run read it. A write in the stamp's own tick counts, so no
// save made after the stamp is lost; one made just before it in that tick
// costs at most one build more. So does a new entry of a folder whose new
// files count (NewFileEndings, AnyFileFolders), made or moved in since,
// unless `elsewhere` names it: a file that counts from another stamp (one
// that prsloom-md writes beside its post and prsloom reads).
std::string ChangedSince(const WatchSet& watch, const timespec& since,
                         const WatchSet& elsewhere = WatchSet());

struct WaitResult {
  std::string Changed;  // the name of the first file changed; "" when stopped or failed
  std::string Error;    // set when inotify failed
};

// Watches every folder of `watch`, returns once a burst of changes has been
// quiet for `settleMs` (at most `maxSettleMs` after the first), or as soon as
// `stopFd` becomes readable (Changed and Error both empty then). Once the
// folders are watched, `changedBefore` (when given) names a change that came
// before, during the last build or right after it; that change is returned
// at once. Asked earlier, a file saved between its answer and the watching
// would be seen by neither.
WaitResult WaitForChange(const WatchSet& watch, int stopFd, int settleMs, int maxSettleMs,
                         const std::function<std::string()>& changedBefore = {});

}  // namespace prsloom

#endif  // PRSLOOM_SITE_WATCH_FILE_WATCH_H_
