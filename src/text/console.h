// Standard output (one buffer for the log and for pages sent there), standard
// error for reports, and the start-up discipline of the three standard streams.
#ifndef PRSLOOM_TEXT_CONSOLE_H_
#define PRSLOOM_TEXT_CONSOLE_H_

#include <initializer_list>
#include <string>
#include <string_view>

namespace prsloom {

// The one way to standard output; buffered until FlushOut() or the buffer fills.
void WriteOut(std::string_view bytes);

// As WriteOut of the pieces joined into one text, without joining them first.
void WriteOut(std::initializer_list<std::string_view> pieces);

// Writes out whatever is buffered; a failed write stops the run with a report.
void FlushOut();

// Writes `line` and a line end to standard error; failures there are ignored,
// since there is nowhere left to report them.
void WriteErr(std::string_view line);

// Whether explanations go to standard error: when PRSLOOM_EXPLAIN is "1",
// or when it is not set (or set to anything but "0") and standard error is a
// terminal.
bool ExplanationsWanted();

// Test seam: standard error goes into `*sink` from now on (nullptr restores
// the real stream).
void CaptureErr(std::string* sink);

// Test seam: standard output goes into `*sink` from now on (nullptr restores
// the real stream). The buffer is emptied either way.
void CaptureOut(std::string* sink);

// Occupies any of descriptors 0, 1 and 2 that is closed (1 and 2 read-only, so
// writes to them fail), so that no page can take their number, and turns the
// signals of a vanished pipe reader and of a file-size limit into write errors.
void PrepareStandardStreams();

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_CONSOLE_H_
