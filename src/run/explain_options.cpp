// Explains the options of the command line: an unknown one, a refused
// compression setting.
#include "text/explanation.h"
#include "text/run_state.h"
#include "run/explain.h"
#include "run/explain_parts.h"
#include "text/string_ops.h"

namespace prsloom {

void ExplainUnknownOption(Explanation& out) {
  const std::string& arg = State.Stop.Subject;
  Head(out, Where{}, "error", "unknown option " + Quoted(arg));
  Note(out,
       "the options: /? (help and version), /c0 /c1 /c2 (compression), /l (lower-case tag "
       "names);\n  \"-\" works as \"/\", and only the second character counts");
  // The lowered copy serves only the comparison with the help spellings; the tests for 'C' and 'L'
  // below need the argument as typed.
  std::string lower;
  for (char c : arg) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  const bool asksHelp = lower == "--help" || lower == "-h" || lower == "/h" || lower == "-help" ||
                        lower == "/help" || lower == "--version" || lower == "-v" ||
                        lower == "/v" || lower == "-version" || lower == "/version" ||
                        lower == "--usage" || lower == "-?" || lower == "/?";
  if (asksHelp) {
    Note(out,
         "prsloom '/?' prints the help and the version (quote it: the shell expands an unquoted "
         "/?)");
  }
  if (arg.size() >= 2 && arg[1] == 'C') Note(out, "options are lower case: /c1, not /C1");
  if (arg.size() >= 2 && arg[1] == 'L') Note(out, "options are lower case: /l, not /L");
  // The search for "/" starts at index 1 because the first character may be the option sign
  // itself: "/c9" does not match, "/home/all.mak" does. A dot counts anywhere, as in "-all.mak".
  if (arg.find('/', 1) != std::string::npos || arg.find('.') != std::string::npos) {
    Note(out,
         "an argument that starts with \"/\" or \"-\" is always an option: name a build script "
         "by a relative name (cd to its folder first)");
  }
}

// The run goes on after this warning, so it builds and emits an explanation of its own instead of
// adding to that of a stop. The level it prints is the one still in force, since SetCompression
// calls it without having assigned a new one.
void WarnInvalidCompression(std::string_view arg) {
  Explanation out;
  Head(out, Where{}, "warning",
       Quoted(arg) + " is no compression setting: the level stays " +
           DecimalText(State.CompressLevel));
  Note(out, "the settings are /c0 (none), /c1 (blanks) and /c2 (blanks and line ends)");
  Emit(out);
}

}  // namespace prsloom
