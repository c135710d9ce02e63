// Reads a progress log line by line; a line ends at LF, and a CR before it is
// dropped, so CR LF and LF logs read alike.
#include "site_watch/log_inputs.h"

#include <set>

namespace prsloom {
namespace {

constexpr std::string_view Ellipsis = " ...";
constexpr std::string_view InputVerbs[] = {"Building ", "Loading ", "Listing ", "Processing "};
constexpr std::string_view PageVerb = "Making ";

// Splits the log into lines without line ends; a last line without LF counts.
std::vector<std::string_view> LogLines(std::string_view log) {
  std::vector<std::string_view> lines;
  while (!log.empty()) {
    size_t end = log.find('\n');
    std::string_view line = log.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    log.remove_prefix(end + 1);
  }
  return lines;
}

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

}  // namespace

std::vector<PageLine> PageLines(std::string_view log) {
  std::vector<PageLine> pages;
  size_t number = 0;
  for (std::string_view line : LogLines(log)) {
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
  for (std::string_view line : LogLines(log)) {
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
  std::vector<std::string_view> lines = LogLines(log);
  return lines.empty() ? std::string() : std::string(WithoutIndent(lines.back()));
}

}  // namespace prsloom
