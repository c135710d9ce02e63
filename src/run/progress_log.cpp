#include "run/progress_log.h"

#include "run/run_state.h"
#include "text/console.h"
#include "text/disk.h"
#include "text/fatal_stop.h"
#include "text/line_reader.h"

namespace prsloom {

void WriteIndent() {
  if (State.NestDepth > 0) WriteOut(std::string(static_cast<std::size_t>(State.NestDepth), ' '));
}

void WriteLogLine(std::string_view text) {
  std::string line;
  const std::size_t indent = State.NestDepth > 0 ? static_cast<std::size_t>(State.NestDepth) : 0;
  line.reserve(indent + text.size() + 2);
  line.append(indent, ' ');
  line.append(text);
  line.append("\r\n");
  WriteOut(line);
}

void WritePlainLine(std::string_view text) {
  std::string line(text);
  line.append("\r\n");
  WriteOut(line);
}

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
  std::string text(verb);
  text.append(name);
  text.append(" ...");
  WriteLogLine(text);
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
