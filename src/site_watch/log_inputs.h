// What a run of prsloom read and made, taken from its progress log. The
// companions (prsloom-watch, prsloom-serve) run prsloom as a child and read
// its log rather than link the core, so the core stays as it is.
#ifndef PRSLOOM_SITE_WATCH_LOG_INPUTS_H_
#define PRSLOOM_SITE_WATCH_LOG_INPUTS_H_

#include <string>
#include <string_view>
#include <vector>

namespace prsloom {

// Returns, once each and in the order of the log, the names of the
// "Building", "Loading", "Listing" and "Processing" lines, less indentation,
// " ..." and the CR. Names of pages ("Making") are the run's own output and are
// left out, even where a later step reads one as a template.
std::vector<std::string> LogInputs(std::string_view log);

// Returns the names of the "Making" lines, once each, in the order of the log;
// the empty name of a page sent to standard output is left out.
std::vector<std::string> PagesMade(std::string_view log);

// The pages of a successful run of prsloom, once each, in the order of the
// log, read as prsloom writes it: every line ends with CR LF, so a CR or LF
// alone is a byte of a name. Returns "" or why the log cannot be read
// exactly, which a clean must not guess past: a line that prsloom does not
// write (a name holding CR LF splits its line in two), a last line without
// its CR LF, or a page sent to standard output, whose bytes are in the log.
std::string ExactPagesMade(std::string_view log, std::vector<std::string>* pages);

struct PageLine {
  std::string Name;
  size_t Line = 0;    // 1-based line of the log
  size_t Column = 0;  // 1-based byte column where the name starts
};

// Every "Making" line with a name, repeats included, in the order of the log.
std::vector<PageLine> PageLines(std::string_view log);

// Returns the last line of the log without its line end and indentation: for
// a failed run, the line that says why.
std::string LastLogLine(std::string_view log);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_WATCH_LOG_INPUTS_H_
