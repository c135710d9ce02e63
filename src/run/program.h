// The program entry: walks the command line, runs the build scripts, and is
// the one place where a fatal stop is caught and turned into exit status 1.
#ifndef PRSLOOM_RUN_PROGRAM_H_
#define PRSLOOM_RUN_PROGRAM_H_

#include <string>
#include <vector>

namespace prsloom {

// Runs the program on `args` (without the program's own name) and returns the
// exit status: 0 after "Done.", 1 after any error. Standard output is flushed
// on every way out.
int RunProgram(const std::vector<std::string>& args);

// The process entry: prepares the standard streams, then RunProgram.
int RunMain(int argc, char** argv);

}  // namespace prsloom

#endif  // PRSLOOM_RUN_PROGRAM_H_
