#include "site/tag_scan.h"

#include <algorithm>

namespace prsloom {
namespace {

constexpr size_t TagCut = 200;

// The length of the fence that opens or closes at text[start] (a line
// start): three or more ` or ~ after at most three blanks; 0 otherwise.
size_t FenceRun(std::string_view text, size_t start, char* mark) {
  size_t at = start;
  while (at < text.size() && at - start < 3 && text[at] == ' ') ++at;
  if (at >= text.size() || (text[at] != '`' && text[at] != '~')) return 0;
  const char c = text[at];
  size_t run = 0;
  while (at + run < text.size() && text[at + run] == c) ++run;
  if (run < 3) return 0;
  *mark = c;
  return run;
}

std::vector<std::pair<size_t, size_t>> FindFences(std::string_view text) {
  std::vector<std::pair<size_t, size_t>> fences;
  size_t open = std::string_view::npos, openRun = 0;
  char openMark = 0;
  for (size_t line = 0; line < text.size();) {
    size_t end = text.find('\n', line);
    end = end == std::string_view::npos ? text.size() : end + 1;
    char mark = 0;
    const size_t run = FenceRun(text, line, &mark);
    if (open == std::string_view::npos) {
      if (run != 0) open = line, openRun = run, openMark = mark;
    } else if (run >= openRun && mark == openMark) {
      fences.emplace_back(open, end);
      open = std::string_view::npos;
    }
    line = end;
  }
  if (open != std::string_view::npos) fences.emplace_back(open, text.size());
  return fences;
}

std::string Cut(std::string_view tag) {
  if (tag.size() <= TagCut) return std::string(tag);
  return std::string(tag.substr(0, TagCut)) + "...";
}

// Moves the cursor to `place`, counting lines and following code spans.
void Advance(TagScan* scan, size_t place) {
  std::string_view text = scan->Text;
  size_t at = scan->At;
  while (at < place) {
    const char c = text[at];
    if (c == '\n') {
      ++scan->Line;
      // A code span may run on to the next line, but not past a blank one.
      if (at + 1 < text.size() && text[at + 1] == '\n') scan->SpanOpen = 0;
      ++at;
    } else if (c == '`') {
      size_t run = 0;
      while (at + run < text.size() && text[at + run] == '`') ++run;
      if (scan->SpanOpen == 0)
        scan->SpanOpen = run;
      else if (scan->SpanOpen == run)
        scan->SpanOpen = 0;
      at += run;
    } else {
      ++at;
    }
  }
  scan->At = at;  // past `place` when a backtick run reaches over it
}

}  // namespace

size_t FindAfter(std::string_view text, std::string_view needle, size_t from, FindCache* cache) {
  if (cache->Searched && (cache->Found == std::string_view::npos || cache->Found >= from))
    return cache->Found;
  cache->Found = text.find(needle, from);
  cache->Searched = true;
  return cache->Found;
}

TagScan StartScan(std::string_view text, unsigned long firstLine, bool allCode) {
  TagScan scan;
  scan.Text = text;
  scan.FirstLine = firstLine;
  scan.Line = firstLine;
  scan.AllCode = allCode;
  if (!allCode) scan.Fences = FindFences(text);
  return scan;
}

unsigned long LineAt(TagScan* scan, size_t place) {
  Advance(scan, place);
  return scan->Line;
}

bool InCode(TagScan* scan, size_t place) {
  if (scan->AllCode) return true;
  while (scan->FenceIndex < scan->Fences.size() && scan->Fences[scan->FenceIndex].second <= place)
    ++scan->FenceIndex;
  if (scan->FenceIndex < scan->Fences.size() && scan->Fences[scan->FenceIndex].first <= place)
    return true;
  Advance(scan, place);
  return scan->SpanOpen != 0;
}

void KeepTag(TagScan* scan, size_t start, size_t end, const std::string& why) {
  const std::string_view tag = scan->Text.substr(start, end - start);
  const unsigned long line = LineAt(scan, start);
  if (InCode(scan, start)) {
    scan->Out.Text += tag;
  } else {
    // The longest run of backticks in the tag, plus one, opens and closes the span.
    size_t longest = 0, run = 0;
    for (char c : tag) {
      run = c == '`' ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    const std::string ticks(longest + 1, '`');
    const bool pad = tag.front() == '`' || tag.back() == '`';
    // Two spans side by side would read as one.
    if (!scan->Out.Text.empty() && scan->Out.Text.back() == '`') scan->Out.Text += ' ';
    scan->Out.Text += ticks + (pad ? " " : "") + std::string(tag) + (pad ? " " : "") + ticks;
  }
  scan->Out.Notes.push_back({line, Cut(tag), why, true});
}

void WarnTag(TagScan* scan, size_t start, size_t end, const std::string& why) {
  const unsigned long line = LineAt(scan, start);
  scan->Out.Notes.push_back({line, Cut(scan->Text.substr(start, end - start)), why, false});
}

void AppendFence(TagScan* scan, std::string_view language, std::string_view code) {
  size_t longest = 0, run = 0;
  for (char c : code) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::string fence(std::max<size_t>(3, longest + 1), '`');
  std::string& out = scan->Out.Text;
  // Blanks alone before the tag are its indent (in a list item, say): both fences keep it.
  const size_t lineStart = out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1;
  const bool indented = out.find_first_not_of(" \t", lineStart) == std::string::npos;
  const std::string indent = indented ? out.substr(lineStart) : std::string();
  if (!indented) out += '\n';
  out += fence;
  out += language;
  out += '\n';
  out += code;
  if (!code.empty() && code.back() != '\n') out += '\n';
  out += indent + fence;
}

std::string_view TrimBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string LinkFrom(const std::string& rootPrefix, std::string_view address) {
  std::string link = rootPrefix + std::string(address);
  return link.empty() ? "./" : link;
}

}  // namespace prsloom
