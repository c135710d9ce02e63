/*
 * Reads a script line by line and lets the first character of each line choose what runs. A "#"
 * line calls BuildScript again from within the loop, so scripts nest, and the outer reader stays
 * open and goes on with its next line afterwards.
 */
#include "run/build_script.h"

#include <cstdint>

#include "text/progress_log.h"
#include "pages/page_maker.h"
#include "run/listing.h"
#include "text/line_reader.h"
#include "text/string_ops.h"
#include "vars/expand_text.h"
#include "vars/var_file.h"

namespace prsloom {

namespace {

void HandleScriptLine(const std::string& scriptName, const std::string& line,
                      std::uint64_t lineNumber) {
  if (line.empty()) return;
  switch (line[0]) {
    case '#':
      BuildScript(ExpandText(scriptName, TakeText(line, 2, MaxFieldLen)));
      return;
    case '%':
      RunVarDirective(scriptName, line);
      return;
    case '@':
      RunListingDirective(scriptName, line);
      return;
    case '~':
      RunPageDirective(scriptName, line);
      return;
    case ';':
      return;
    default:
      StopWithError(StopKind::BadLine,
                    "Error in " + scriptName + " on line " + DecimalText(lineNumber), scriptName);
  }
}

}  // namespace

void BuildScript(const std::string& scriptName) {
  BeginOperation("Building ", scriptName);
  LineReader script = OpenInputLines(scriptName);
  std::uint64_t lineNumber = 0;
  while (!AtEnd(script)) {
    const std::string line = ReadLine(script);
    // Empty lines and comments count too, so the number in an error is the line's place in the
    // file.
    ++lineNumber;
    // Noted before the line is carried out, so that a stop inside it finds this line on record.
    NoteLine(line, lineNumber);
    HandleScriptLine(scriptName, line, lineNumber);
  }
  CloseLineReader(script);
  EndOperation();
}

}  // namespace prsloom
