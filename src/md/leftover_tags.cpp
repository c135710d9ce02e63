/*
 * Scans Markdown line by line for template tags that a reader would see as text. FindLeftoverTags
 * keeps the block state, that is the open fence and whether an indented block is under way, and
 * passes lines outside code to AddTagsOfLine. That one skips code spans and collects each tag not
 * met before. The state depends on the lines above, so lines must be taken in order.
 */
#include "md/leftover_tags.h"

#include <cstddef>
#include <unordered_set>

namespace prsloom {

namespace {

constexpr std::size_t ShownTag = 120;

struct TagForm {
  std::string_view Open, Close;
};

const TagForm TagForms[] = {{"{%", "%}"}, {"{{<", ">}}"}, {"{{%", "%}}"}};

// A tab goes on to the next multiple of 4: a blank and a tab give 1 + 3 = 4.
std::size_t IndentOf(std::string_view line) {
  std::size_t width = 0;
  for (const char c : line) {
    if (c == ' ') {
      ++width;
    } else if (c == '\t') {
      width += 4 - width % 4;
    } else {
      break;
    }
  }
  return width;
}

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// The fence that opens a fenced code block: "```" or "~~~" or longer, after
// at most three blanks; empty for a line that opens none.
std::string_view FenceOf(std::string_view line) {
  if (IndentOf(line) > 3) return {};
  // Looking for blanks alone is enough, since a leading tab already makes the indent 4 or more.
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  const char mark = line[start];
  if (mark != '`' && mark != '~') return {};
  std::size_t end = start;
  while (end < line.size() && line[end] == mark) ++end;
  if (end - start < 3) return {};
  // A backtick fence's info string holds no backtick.
  if (mark == '`' && line.find('`', end) != std::string_view::npos) return {};
  return line.substr(start, end - start);
}

// `fence` must not be empty. A fence of three marks is closed by three or more of the same mark
// with nothing but blanks after them; a CR counts as blank, so CRLF texts work.
bool ClosesFence(std::string_view line, std::string_view fence) {
  if (IndentOf(line) > 3) return false;
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  std::size_t end = start;
  while (end < line.size() && line[end] == fence[0]) ++end;
  return end - start >= fence.size() && IsBlankLine(line.substr(end));
}

// Adds the tags of `line` outside its code spans.
void AddTagsOfLine(std::string_view line, unsigned long number,
                   std::unordered_set<std::string>& seen, std::vector<LeftoverTag>& tags) {
  for (std::size_t at = 0; at < line.size();) {
    if (line[at] == '`') {
      // A code span: the run of backticks up to the next run of the same length.
      std::size_t run = at;
      while (run < line.size() && line[run] == '`') ++run;
      const std::string_view ticks = line.substr(at, run - at);
      std::size_t close = run;
      while ((close = line.find(ticks, close)) != std::string_view::npos) {
        std::size_t after = close + ticks.size();
        // A longer run does not close the span and is skipped whole: after a single backtick, a
        // double one is passed over.
        if (after >= line.size() || line[after] != '`') break;
        while (after < line.size() && line[after] == '`') ++after;
        close = after;
      }
      // A run that nothing closes is plain text, and the scan goes on right behind it.
      at = close == std::string_view::npos ? run : close + ticks.size();
      continue;
    }
    const TagForm* form = nullptr;
    // The openings differ within their first three bytes, so at most one form fits at a place.
    for (const TagForm& candidate : TagForms) {
      if (line.substr(at, candidate.Open.size()) == candidate.Open) form = &candidate;
    }
    if (form == nullptr) {
      ++at;
      continue;
    }
    const std::size_t close = line.find(form->Close, at + form->Open.size());
    const std::size_t end =
        close == std::string_view::npos ? line.size() : close + form->Close.size();
    std::string tag(line.substr(at, end - at));
    while (!tag.empty() && (tag.back() == '\r' || tag.back() == ' ')) tag.pop_back();
    // The cut comes before the lookup, so tags that agree in their first 120 bytes and are both
    // longer count as one.
    if (tag.size() > ShownTag) tag = tag.substr(0, ShownTag) + "...";
    if (seen.insert(tag).second) tags.push_back({number, std::move(tag)});
    at = end;
  }
}

}  // namespace

std::vector<LeftoverTag> FindLeftoverTags(std::string_view markdown) {
  std::vector<LeftoverTag> tags;
  std::unordered_set<std::string> seen;
  std::string_view fence;  // of the fenced block the line is in, if any
  bool afterBlank = true;  // an indented line here opens a code block
  bool inIndented = false;
  unsigned long number = 0;
  for (std::size_t start = 0; start < markdown.size();) {
    std::size_t end = markdown.find('\n', start);
    if (end == std::string_view::npos) end = markdown.size();
    const std::string_view line = markdown.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!fence.empty()) {
      if (ClosesFence(line, fence)) fence = {};
      continue;
    }
    const bool blank = IsBlankLine(line);
    // An indented line straight after paragraph text continues that paragraph, so its tags still
    // count.
    if (!blank && IndentOf(line) >= 4 && (afterBlank || inIndented)) {
      inIndented = true;
      continue;
    }
    // Blank lines do not end an indented block; the first other line indented less than 4 does.
    inIndented = inIndented && blank;
    afterBlank = blank;
    fence = FenceOf(line);
    if (!fence.empty()) continue;
    AddTagsOfLine(line, number, seen, tags);
  }
  return tags;
}

}  // namespace prsloom
