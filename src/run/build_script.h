// The build-script interpreter: runs a script's directives top to bottom.
#ifndef PRSLOOM_RUN_BUILD_SCRIPT_H_
#define PRSLOOM_RUN_BUILD_SCRIPT_H_

#include <string>

namespace prsloom {

// Runs the build script `scriptName` to its end, logging "Building NAME ...".
// Stops with "File not found: " when it is missing, with "Error in NAME on
// line N" at a line that is no directive, and at every error of a directive.
void BuildScript(const std::string& scriptName);

}  // namespace prsloom

#endif  // PRSLOOM_RUN_BUILD_SCRIPT_H_
