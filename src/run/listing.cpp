#include "run/listing.h"

#include <cstdint>

#include "text/progress_log.h"
#include "run/build_script.h"
#include "text/line_reader.h"
#include "text/string_ops.h"
#include "vars/expand_text.h"
#include "vars/var_table.h"

namespace prsloom {

void RunListingDirective(const std::string& scriptName, std::string_view line) {
  const long equals = Position(line, "=");
  const std::string right = ExpandText(scriptName, TakeText(line, equals + 1, MaxFieldLen));
  const long hash = Position(right, "#");
  const std::string listedScript = ExpandText(scriptName, TakeText(right, hash + 1, MaxFieldLen));
  const std::string listName = ExpandText(scriptName, TakeText(right, 1, hash - 1));
  const std::string varName = ExpandText(scriptName, TakeText(line, 2, equals - 2));
  RunListing(varName, listName, listedScript);
}

void RunListing(const std::string& varName, const std::string& listName,
                const std::string& scriptName) {
  BeginOperation("Listing ", listName);
  LineReader list = OpenInputLines(listName);
  const std::uint32_t source = SourceNumber(listName);
  std::uint64_t lineNumber = 0;
  while (!AtEnd(list)) {
    // Each entry is read just before its run: a run may write to files, the list file among them.
    SetVar(varName, ReadLine(list), VarOrigin{source, ++lineNumber, 1, 'l'});
    BuildScript(scriptName);
  }
  CloseLineReader(list);  // here, not in a destructor, so a failed close is reported
  EndOperation();
}

}  // namespace prsloom
