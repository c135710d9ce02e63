// The progress log: indented lines ended by CR LF, the frame that every nested
// operation follows, and the fatal stop.
#ifndef PRSLOOM_RUN_PROGRESS_LOG_H_
#define PRSLOOM_RUN_PROGRESS_LOG_H_

#include <string>
#include <string_view>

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

#endif  // PRSLOOM_RUN_PROGRESS_LOG_H_
