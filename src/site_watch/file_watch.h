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

// Returns the first watched file whose modification time is after `since`,
// or "" when there is none: a change made while the run read it.
std::string ChangedSince(const WatchSet& watch, const timespec& since);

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
