// Variable files: one definition per line, with plain, immediate, multi-line
// and file-stem forms and includes; also the "%" directive of build scripts.
#ifndef PRSLOOM_VARS_VAR_FILE_H_
#define PRSLOOM_VARS_VAR_FILE_H_

#include <string>
#include <string_view>

namespace prsloom {

// Carries out the build-script line `line` (first character "%") of
// `scriptName`: exactly "%" empties the table, anything else loads the
// variable file that the rest of the line names, expanded.
void RunVarDirective(const std::string& scriptName, std::string_view line);

// Reads `varFile` into the variable table, logging "Loading NAME ...". Stops
// with "File not found: " when it is missing and with "Error in FILE on line N"
// at a line that fits no rule.
void LoadVarFile(const std::string& varFile);

// The file stem of `varFile`: drops everything through the last backslash or
// colon, then cuts before the first "."; empty when no "." is left.
std::string_view FileStem(std::string_view varFile);

}  // namespace prsloom

#endif  // PRSLOOM_VARS_VAR_FILE_H_
