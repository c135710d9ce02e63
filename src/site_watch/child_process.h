// Runs the programs that a companion drives (prsloom, prsloom-md) as child
// processes, without a shell: the arguments reach the child as given.
#ifndef PRSLOOM_SITE_WATCH_CHILD_PROCESS_H_
#define PRSLOOM_SITE_WATCH_CHILD_PROCESS_H_

#include <string>
#include <vector>

namespace prsloom {

// Where a companion finds `name`: the environment variable `envVar` when set
// and not empty, else `name` beside the companion's own executable, else `name`
// itself, which the run looks up on PATH.
std::string FindProgram(const char* envVar, const std::string& name);

struct ChildSettings {
  bool EchoOut = false;               // copy the child's standard output to ours as it comes
  bool CaptureErr = false;            // keep standard error in ChildResult::Err; else it is ours
  std::vector<std::string> ExtraEnv;  // "NAME=value" entries added to our environment
};

struct ChildResult {
  bool Started = false;  // false: the program could not be run; StartError says why
  int Status = 0;        // the exit status, or 128 + the signal that ended it
  int Signal = 0;        // the signal that ended it, or 0 when it exited
  std::string Out;       // the whole standard output
  std::string Err;       // standard error, when captured
  std::string StartError;
};

// Runs `program` with `args` and waits for it, reading its output as it comes.
// Standard input is /dev/null. A pending StopChildren() ends it early. Safe
// from several threads at once.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildSettings& settings);

// How a run ended, for a report: "ended with status 3", or "was killed by
// SIGKILL (Killed)" for a signal.
std::string HowItEnded(const ChildResult& run);

// Sends SIGTERM to every child that RunChild is waiting for, on any thread.
// Safe in a signal handler.
void StopChildren();

}  // namespace prsloom

#endif  // PRSLOOM_SITE_WATCH_CHILD_PROCESS_H_
