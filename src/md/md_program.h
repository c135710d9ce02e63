// prsloom-md: turns Markdown posts into the variable files that prsloom
// reads. It shares no state with prsloom and never runs it; it uses only the
// core's small text helpers and its console, and the companion base.
#ifndef PRSLOOM_MD_MD_PROGRAM_H_
#define PRSLOOM_MD_MD_PROGRAM_H_

#include <string>
#include <vector>

namespace prsloom {

// Runs prsloom-md with `args` (the program's name left out); returns the exit
// status: 0 when every file was converted, 1 after the one-line report of the
// first failure on standard error.
int RunMdProgram(const std::vector<std::string>& args);

}  // namespace prsloom

#endif  // PRSLOOM_MD_MD_PROGRAM_H_
