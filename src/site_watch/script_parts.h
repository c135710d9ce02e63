// A build script made of parts that share nothing, run as one prsloom process
// a part on separate cores, with the parts' logs joined into the log that one
// run of the whole script writes: the same bytes whatever the number of jobs.
#ifndef PRSLOOM_SITE_WATCH_SCRIPT_PARTS_H_
#define PRSLOOM_SITE_WATCH_SCRIPT_PARTS_H_

#include <string>
#include <string_view>
#include <vector>

#include "site_watch/child_process.h"

namespace prsloom {

// The scripts that `script` includes, in order, when it can run as parts:
// every line of it is empty, a comment or an include "#NAME" whose NAME holds
// no "^" or "~" (so it names the file as written) and begins with neither
// "-" nor "/" (which prsloom's command line takes for an option), it has two
// includes at least, and each included script is a file whose first line
// that is neither empty nor a comment is "%", which empties the variable
// table, so that what ran before it changes nothing. Otherwise none. Lines
// are read as prsloom reads them: LF ends a line, CR vanishes, Ctrl-Z ends
// the file.
std::vector<std::string> ScriptParts(const std::string& script);

// The log of one run of `script` that includes the parts in turn, from the
// logs of the parts' own runs (`logs`, the last of which may have failed):
// its start line, each part's log one level deeper without its "Done.", and
// "Done." when `done`.
std::string JoinPartLogs(std::string_view script, std::vector<std::string> logs, bool done);

// Runs `program` once per part of `script`, up to `jobs` at a time, and
// returns what one run of `program` on `script` gives: the joined log, the
// status and standard error of the first part that failed (those of the parts
// before it kept), or of success. No part after a failed one is started.
// When the runs cannot stand for one run (a part reads, misses or makes a
// page that another makes, or a log that cannot be read exactly), `program`
// runs once more on `script` alone, and that run is the result.
ChildResult RunScriptParts(const std::string& program, const std::string& script,
                           const std::vector<std::string>& parts, unsigned jobs,
                           const ChildSettings& settings);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_WATCH_SCRIPT_PARTS_H_
