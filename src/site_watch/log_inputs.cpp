// Reads a progress log line by line, as prsloom writes it: a line ends at CR
// LF, and in a log with no CR LF at all, at LF.
#include "site_watch/log_inputs.h"

#include <set>

namespace prsloom {
namespace {

constexpr std::string_view Ellipsis = " ...";
constexpr std::string_view InputVerbs[] = {"Building ", "Loading ", "Listing ", "Processing "};
constexpr std::string_view PageVerb = "Making ";

// The lines of the log without their ends, one at a time, so that a log of
// a million lines takes no table of them; a last line without its end
// counts. prsloom ends every line with CR LF, so in a log that holds one, a
// CR or LF alone is a byte of a name; a log without any ends its lines at LF.
class LogLines {
 public:
  explicit LogLines(std::string_view log)
      : log_(log), end_(log.find("\r\n") != std::string_view::npos ? "\r\n" : "\n") {}

  bool Next(std::string_view* line) {
    if (log_.empty()) return false;
    const size_t at = log_.find(end_);
    *line = log_.substr(0, at);
    log_.remove_prefix(at == std::string_view::npos ? log_.size() : at + end_.size());
    return true;
  }

 private:
  std::string_view log_;
  std::string_view end_;
};

std::string_view WithoutIndent(std::string_view line) {
  size_t start = line.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : line.substr(start);
}

// The name of a start line "VERB NAME ...", or false when `line` is no such line.
bool NameAfterVerb(std::string_view line, std::string_view verb, std::string_view* name) {
  if (line.size() < verb.size() + Ellipsis.size()) return false;
  if (line.substr(0, verb.size()) != verb) return false;
  if (line.substr(line.size() - Ellipsis.size()) != Ellipsis) return false;
  *name = line.substr(verb.size(), line.size() - verb.size() - Ellipsis.size());
  return true;
}

// The lines that prsloom writes without indentation on a run that ends well.
bool IsPlainLine(std::string_view line) {
  if (line == "Done." || line == "Tag lowercasing enabled" || line == "Invalid compression setting")
    return true;
  constexpr std::string_view Compression = "Compression set to level ";
  return line.size() == Compression.size() + 1 && line.substr(0, Compression.size()) == Compression;
}

}  // namespace

std::string ExactPagesMade(std::string_view log, std::vector<std::string>* pages) {
  constexpr std::string_view End = "\r\n";
  constexpr std::string_view Verbs[] = {"Building ", "Loading ", "Listing ", "Processing ",
                                        "Making "};
  std::set<std::string, std::less<>> seen;
  size_t number = 0;
  while (!log.empty()) {
    ++number;
    const size_t end = log.find(End);
    if (end == std::string_view::npos)
      return "line " + std::to_string(number) + " of prsloom's log has no CR LF at its end";
    const std::string_view line = log.substr(0, end);
    log.remove_prefix(end + End.size());
    if (IsPlainLine(line)) continue;
    const size_t indent = line.find_first_not_of(' ');
    std::string_view name;
    std::string_view verb;
    if (indent != std::string_view::npos) {
      for (std::string_view candidate : Verbs) {
        if (NameAfterVerb(line.substr(indent), candidate, &name)) {
          verb = candidate;
          break;
        }
      }
    }
    if (verb.empty())
      return "line " + std::to_string(number) +
             " of prsloom's log is no line that prsloom writes; is there a name holding CR LF?";
    if (verb != PageVerb) continue;
    if (name.empty())
      return "line " + std::to_string(number) +
             " of prsloom's log sends a page to standard output, whose bytes cannot be told "
             "from the log";
    if (seen.insert(std::string(name)).second) pages->emplace_back(name);
  }
  return std::string();
}

std::vector<PageLine> PageLines(std::string_view log) {
  std::vector<PageLine> pages;
  size_t number = 0;
  LogLines lines(log);
  for (std::string_view line; lines.Next(&line);) {
    ++number;
    std::string_view text = WithoutIndent(line);
    std::string_view name;
    if (!NameAfterVerb(text, PageVerb, &name) || name.empty()) continue;
    pages.push_back({std::string(name), number, line.size() - text.size() + PageVerb.size() + 1});
  }
  return pages;
}

std::vector<std::string> PagesMade(std::string_view log) {
  std::vector<std::string> pages;
  std::set<std::string, std::less<>> seen;
  for (PageLine& page : PageLines(log)) {
    if (seen.insert(page.Name).second) pages.push_back(std::move(page.Name));
  }
  return pages;
}

std::vector<std::string> LogInputs(std::string_view log) {
  std::vector<std::string> pages = PagesMade(log);
  std::set<std::string, std::less<>> skip(pages.begin(), pages.end());
  std::vector<std::string> inputs;
  LogLines lines(log);
  for (std::string_view line; lines.Next(&line);) {
    std::string_view text = WithoutIndent(line);
    for (std::string_view verb : InputVerbs) {
      std::string_view name;
      if (!NameAfterVerb(text, verb, &name)) continue;
      if (!name.empty() && skip.insert(std::string(name)).second) inputs.emplace_back(name);
      break;
    }
  }
  return inputs;
}

std::string LastLogLine(std::string_view log) {
  std::string_view last;
  LogLines lines(log);
  for (std::string_view line; lines.Next(&line);) last = line;
  return std::string(WithoutIndent(last));
}

}  // namespace prsloom
