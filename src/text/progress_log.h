// The progress log: indented lines ended by CR LF, the frame that every nested
// operation follows, and the fatal stop.
#ifndef PRSLOOM_TEXT_PROGRESS_LOG_H_
#define PRSLOOM_TEXT_PROGRESS_LOG_H_

#include <string>
#include <string_view>

#include "text/run_state.h"
#include "text/line_reader.h"

namespace prsloom {

// Operations nest at most this deep; the log is indented by at most this many blanks.
constexpr int MaxNestDepth = 255;

// Writes NestDepth blanks, without a line end.
void WriteIndent();

// Writes the indent, `text` and CR LF.
void WriteLogLine(std::string_view text);

// Writes `text` and CR LF without indentation (option messages, "Done.").
void WritePlainLine(std::string_view text);

// Writes the indented line `text` and ends the run with exit status 1.
[[noreturn]] void StopWithError(std::string_view text);

// As StopWithError; while explanations are on, it first records what stopped
// the run and where (`subject`: the file or variable concerned).
[[noreturn]] void StopWithError(StopKind kind, std::string_view text, std::string_view subject);

// The five routines below do nothing while explanations are off, at the cost
// of one test on the way of a good run.
void NoteLineNow(const std::string& line, std::uint64_t lineNumber);
void NoteInputFileNow(const std::string& name);
void NoteCompressedPageNow(const std::string& page, std::string_view text, std::size_t linesBefore,
                           std::size_t columnBefore);
void NoteDefinitionNameNow(const std::string& varFile, std::uint64_t line, std::uint64_t column,
                           std::string_view name);
std::uint32_t SourceNumberNow(const std::string& file);

// While explanations are on: notes the line that the operation at the current
// depth carries out now, which stays alive until the next one.
inline void NoteLine(const std::string& line, std::uint64_t lineNumber) {
  if (State.Explain) NoteLineNow(line, lineNumber);
}

// While explanations are on: warns about what the file `name`, just opened by
// the operation at the current depth, starts or ends with.
inline void NoteInputFile(const std::string& name) {
  if (State.Explain) NoteInputFileNow(name);
}

// While explanations are on and pages are compressed: warns, once per run,
// when the piece `text` of the page `page` holds <pre>, whose indentation is
// lost. Before the piece, the page had `linesBefore` line ends and
// `columnBefore` bytes after the last one.
inline void NoteCompressedPage(const std::string& page, std::string_view text,
                               std::size_t linesBefore, std::size_t columnBefore) {
  if (State.Explain && State.CompressLevel != 0)
    NoteCompressedPageNow(page, text, linesBefore, columnBefore);
}

// While explanations are on: warns about a definition whose name begins or
// ends with a blank; the name starts at `line` and `column` of `varFile`.
inline void NoteDefinitionName(const std::string& varFile, std::uint64_t line, std::uint64_t column,
                               std::string_view name) {
  if (State.Explain) NoteDefinitionNameNow(varFile, line, column, name);
}

// While explanations are on: the number under which variables defined from
// `file` record it (RunState::SourceNames); 0 while they are off.
inline std::uint32_t SourceNumber(const std::string& file) {
  return State.Explain ? SourceNumberNow(file) : 0;
}

// Enters an operation: NestDepth plus 1 and the start line `verb` + `name` + " ...".
// An operation that would start deeper than MaxNestDepth writes no start line:
// the run stops with "Nesting too deep: " + `name` instead.
void BeginOperation(std::string_view verb, std::string_view name);

// Stops with "File not found: " + `name` unless it names a regular file.
void RequireInputFile(const std::string& name);

// The existence test of an operation that reads `name` line by line, and the
// opening in one: stops with "File not found: " + `name` unless it names a
// regular file, which it opens.
LineReader OpenInputLines(const std::string& name);

// Leaves an operation that completed normally.
void EndOperation();

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_PROGRESS_LOG_H_
