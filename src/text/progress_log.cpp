#include "text/progress_log.h"

#include "text/console.h"
#include "text/disk.h"
#include "text/fatal_stop.h"
#include "text/file_warnings.h"
#include "text/line_reader.h"
#include "text/mapped_file.h"
#include "text/run_state.h"
#include "text/stop_record.h"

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

void StopWithError(std::string_view text) { StopWithError(StopKind::None, text, {}); }

void StopWithError(StopKind kind, std::string_view text, std::string_view subject) {
  // Read from a file that was cut short meanwhile, the text is not the file's:
  // its reader reads the file again, and no line is written for it.
  if (AnyMappingCutShort()) throw MappedInputCut{};
  // The log line first: nothing that explaining does can keep it from the log.
  WriteLogLine(text);
  if (State.Explain) RecordStop(kind, subject);
  throw FatalStop{};
}

void NoteLineNow(const std::string& line, std::uint64_t lineNumber) {
  if (State.NestDepth < 0) return;
  OperationPlace& place = State.Operations[static_cast<std::size_t>(State.NestDepth)];
  place.Line = lineNumber;
  place.LineNow = &line;
}

void NoteInputFileNow(const std::string& name) { WarnAboutFile(name); }

void NoteCompressedPageNow(const std::string& page, std::string_view text, std::size_t linesBefore,
                           std::size_t columnBefore) {
  WarnAboutCompressedPre(page, text, linesBefore, columnBefore);
}

void NoteDefinitionNameNow(const std::string& varFile, std::uint64_t line, std::uint64_t column,
                           std::string_view name) {
  WarnAboutName(varFile, line, column, name);
}

std::uint32_t SourceNumberNow(const std::string& file) {
  if (State.SourceNames.empty()) State.SourceNames.emplace_back();
  if (State.SourceNames.back() != file) State.SourceNames.push_back(file);
  return static_cast<std::uint32_t>(State.SourceNames.size() - 1);
}

void BeginOperation(std::string_view verb, std::string_view name) {
  if (State.NestDepth >= MaxNestDepth) {
    std::string text = "Nesting too deep: ";
    text.append(name);
    if (State.Explain) {
      // The operation that was refused takes the place past the deepest.
      OperationPlace& refused = State.Operations[static_cast<std::size_t>(MaxNestDepth) + 1];
      refused = OperationPlace{};
      refused.Verb = verb == "Listing " ? 'l' : (verb.empty() ? '?' : verb[0]);
      refused.Name.assign(name);
    }
    StopWithError(StopKind::NestingTooDeep, text, name);
  }
  ++State.NestDepth;
  if (State.Explain) {
    OperationPlace& place = State.Operations[static_cast<std::size_t>(State.NestDepth)];
    place.Verb = verb == "Listing " ? 'l' : (verb.empty() ? '?' : verb[0]);
    place.Name.assign(name);
    place.Line = 0;
    place.LineNow = nullptr;
  }
  WriteOut({Indent(), verb, name, " ...\r\n"});
}

void RequireInputFile(const std::string& name) {
  if (!IsRegularFile(name)) StopWithError(StopKind::FileNotFound, "File not found: " + name, name);
}

LineReader OpenInputLines(const std::string& name) {
  LineReader reader;
  if (!OpenLineReaderIfFile(name, reader))
    StopWithError(StopKind::FileNotFound, "File not found: " + name, name);
  NoteInputFile(name);
  return reader;
}

void EndOperation() { --State.NestDepth; }

}  // namespace prsloom
