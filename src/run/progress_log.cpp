#include "run/progress_log.h"

#include "run/run_state.h"
#include "text/console.h"
#include "text/disk.h"
#include "text/fatal_stop.h"
#include "text/line_reader.h"

namespace prsloom {

namespace {

// The blanks of the deepest indentation, which lines are cut from: an
// operation never starts deeper than MaxNestDepth.
const std::string Blanks(MaxNestDepth, ' ');

// The indentation of a line at the current depth.
std::string_view Indent() {
  const int depth = State.NestDepth < 0 ? 0 : State.NestDepth;
  return std::string_view(Blanks).substr(0, static_cast<std::size_t>(depth));
}

}  // namespace

void WriteIndent() { WriteOut(Indent()); }

void WriteLogLine(std::string_view text) { WriteOut({Indent(), text, "\r\n"}); }

void WritePlainLine(std::string_view text) { WriteOut({text, "\r\n"}); }

void StopWithError(std::string_view text) {
  WriteLogLine(text);
  throw FatalStop{};
}

void BeginOperation(std::string_view verb, std::string_view name) {
  if (State.NestDepth >= MaxNestDepth) {
    std::string text = "Nesting too deep: ";
    text.append(name);
    StopWithError(text);
  }
  ++State.NestDepth;
  WriteOut({Indent(), verb, name, " ...\r\n"});
}

void RequireInputFile(const std::string& name) {
  if (!IsRegularFile(name)) StopWithError("File not found: " + name);
}

LineReader OpenInputLines(const std::string& name) {
  LineReader reader;
  if (!OpenLineReaderIfFile(name, reader)) StopWithError("File not found: " + name);
  return reader;
}

void EndOperation() { --State.NestDepth; }

}  // namespace prsloom
