#include "md/math_spans.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>

namespace prsloom {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiPunct(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}

// A line without its line end, and without the blanks and ">" of block
// quotes before its text.
std::string_view ContentOf(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '>')) ++i;
  std::size_t end = line.size();
  while (end > i && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
  return line.substr(i, end - i);
}

bool IsBlankLine(std::string_view line) { return ContentOf(line).empty(); }

// The fence that `content` opens or closes: its character and length, or 0.
std::size_t FenceLength(std::string_view content, char& fenceChar) {
  if (content.empty() || (content[0] != '`' && content[0] != '~')) return 0;
  std::size_t n = 0;
  while (n < content.size() && content[n] == content[0]) ++n;
  if (n < 3) return 0;
  fenceChar = content[0];
  return n;
}

bool IsIndented(std::string_view line) {
  return line.substr(0, 4) == "    " || (!line.empty() && line[0] == '\t');
}

// "- ", "* ", "+ ", "1. " or "1) " after at most three blanks.
bool StartsListItem(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && i < 3 && line[i] == ' ') ++i;
  if (i < line.size() && (line[i] == '-' || line[i] == '*' || line[i] == '+')) {
    return i + 1 < line.size() && (line[i + 1] == ' ' || line[i + 1] == '\t');
  }
  std::size_t digits = i;
  while (digits < line.size() && IsDigit(line[digits])) ++digits;
  return digits > i && digits + 1 < line.size() && (line[digits] == '.' || line[digits] == ')') &&
         (line[digits + 1] == ' ' || line[digits + 1] == '\t');
}

struct Scan {
  std::string_view Text;
  ProtectedMath* Out;
  std::size_t Copied = 0;  // Text up to here is in Out->Text
  std::vector<std::size_t> Starts;  // where each span starts in Text
};

std::string WordOf(const std::string& mark, std::size_t n) {
  return mark + std::to_string(n) + "z";
}

void TakeSpan(Scan& scan, std::size_t start, std::size_t end, std::size_t open,
              std::size_t close, bool display) {
  ProtectedMath& out = *scan.Out;
  out.Text.append(scan.Text.substr(scan.Copied, start - scan.Copied));
  MathSpan span;
  span.Tex = std::string(scan.Text.substr(start + open, end - start - open - close));
  span.Written = std::string(scan.Text.substr(start, end - start));
  span.Display = display;
  out.Text += WordOf(out.Mark, out.Spans.size());
  out.Spans.push_back(std::move(span));
  scan.Starts.push_back(start);
  scan.Copied = end;
}

// Where each closer can be found in a run: the escapes are read once, from
// the left, and a search that found nothing is not made again, since the
// scan only moves on. So a run costs time in proportion to its length.
struct RunCloser {
  std::string_view Text;
  std::size_t From = 0;
  std::vector<char> Escaped;  // the byte at From + k follows a backslash that escapes it
  bool NoInline = false, NoDisplay = false, NoParen = false, NoBracket = false;
  std::unordered_set<std::size_t> NoTicks;  // lengths of backtick runs that close nothing
  // Each run of backticks, its start and length, and the next run as long.
  std::vector<std::size_t> TickStart, TickLength, NextAsLong;

  bool IsEscaped(std::size_t at) const { return Escaped[at - From] != 0; }
};

RunCloser CloserOf(std::string_view text, std::size_t from) {
  RunCloser closer{text, from, std::vector<char>(text.size() - from), false, false, false, false,
                   {}, {}, {}, {}};
  for (std::size_t k = from; k + 1 < text.size(); ++k) {
    if (text[k] == '\\' && !closer.IsEscaped(k) && IsAsciiPunct(text[k + 1])) {
      closer.Escaped[k + 1 - from] = 1;
    }
  }
  for (std::size_t k = from; k < text.size();) {
    if (text[k] != '`') {
      ++k;
      continue;
    }
    std::size_t m = 0;
    while (k + m < text.size() && text[k + m] == '`') ++m;
    closer.TickStart.push_back(k);
    closer.TickLength.push_back(m);
    k += m;
  }
  closer.NextAsLong.assign(closer.TickStart.size(), std::string_view::npos);
  std::unordered_map<std::size_t, std::size_t> later;  // length, the nearest run after
  for (std::size_t r = closer.TickStart.size(); r-- > 0;) {
    const auto found = later.find(closer.TickLength[r]);
    if (found != later.end()) closer.NextAsLong[r] = found->second;
    later[closer.TickLength[r]] = r;
  }
  return closer;
}

// The end of the closing "$" of inline math opened at `i`, or npos: a "$"
// after a non-blank, before no digit, not escaped.
std::size_t InlineClose(RunCloser& run, std::size_t i) {
  const std::string_view text = run.Text;
  if (run.NoInline || i + 1 >= text.size() || IsBlank(text[i + 1])) return std::string_view::npos;
  for (std::size_t k = i + 1; k < text.size(); ++k) {
    if (text[k] != '$' || run.IsEscaped(k) || IsBlank(text[k - 1])) continue;
    if (k + 1 < text.size() && IsDigit(text[k + 1])) continue;
    return k + 1;
  }
  run.NoInline = true;
  return std::string_view::npos;
}

// The end of `closer` ("$$", "\)" or "\]") after `from`, its first byte
// not escaped, or npos; `none` is set when there is none.
std::size_t CloseOf(RunCloser& run, std::size_t from, std::string_view closer, bool& none) {
  if (none) return std::string_view::npos;
  const std::string_view text = run.Text;
  for (std::size_t k = from; k + closer.size() <= text.size(); ++k) {
    if (text.compare(k, closer.size(), closer) == 0 && !run.IsEscaped(k)) return k + closer.size();
  }
  none = true;
  return std::string_view::npos;
}

// The end of the code span whose opening run of `n` backticks ends at
// `from`: the next run of as many, or npos.
std::size_t TicksClose(RunCloser& run, std::size_t from, std::size_t n) {
  // The opening run as the runs were found: the next as long closes it.
  const auto at = std::lower_bound(run.TickStart.begin(), run.TickStart.end(), from - n);
  if (at != run.TickStart.end() && *at == from - n) {
    const std::size_t r = static_cast<std::size_t>(at - run.TickStart.begin());
    if (run.TickLength[r] == n) {
      const std::size_t next = run.NextAsLong[r];
      return next == std::string_view::npos ? next : run.TickStart[next] + n;
    }
  }
  // A run whose first backtick is escaped: looked for once per length.
  if (run.NoTicks.count(n) != 0) return std::string_view::npos;
  const std::string_view text = run.Text;
  for (std::size_t k = from; k < text.size();) {
    if (text[k] != '`') {
      ++k;
      continue;
    }
    std::size_t m = 0;
    while (k + m < text.size() && text[k + m] == '`') ++m;
    if (m == n) return k + m;
    k += m;
  }
  run.NoTicks.insert(n);
  return std::string_view::npos;
}

// Scans a run of text lines: no blank line, no code block among them.
void ScanRun(Scan& scan, std::size_t from, std::size_t to) {
  const std::string_view text = scan.Text.substr(0, to);
  RunCloser run = CloserOf(text, from);
  std::size_t i = from;
  while (i < to) {
    const char c = text[i];
    if (run.IsEscaped(i)) {
      ++i;
    } else if (c == '\\' && i + 1 < to && (text[i + 1] == '(' || text[i + 1] == '[')) {
      const bool display = text[i + 1] == '[';
      const std::size_t end = display ? CloseOf(run, i + 2, "\\]", run.NoBracket)
                                      : CloseOf(run, i + 2, "\\)", run.NoParen);
      if (end != std::string_view::npos && end > i + 4) {
        TakeSpan(scan, i, end, 2, 2, display);
        i = end;
        continue;
      }
      i += 2;
    } else if (c == '`') {
      std::size_t n = 0;
      while (i + n < to && text[i + n] == '`') ++n;
      const std::size_t end = TicksClose(run, i + n, n);
      i = end == std::string_view::npos ? i + n : end;
    } else if (c == '$' && i + 1 < to && text[i + 1] == '$') {
      const std::size_t end = CloseOf(run, i + 2, "$$", run.NoDisplay);
      if (end != std::string_view::npos && end > i + 4) {
        TakeSpan(scan, i, end, 2, 2, true);
        i = end;
        continue;
      }
      i += 2;
    } else if (c == '$') {
      const std::size_t end = InlineClose(run, i);
      if (end != std::string_view::npos) {
        TakeSpan(scan, i, end, 1, 1, false);
        i = end;
        continue;
      }
      ++i;
    } else {
      ++i;
    }
  }
}

std::string EscapeTex(std::string_view tex) {
  std::string html;
  for (const char c : tex) {
    switch (c) {
      case '&': html += "&amp;"; break;
      case '<': html += "&lt;"; break;
      case '>': html += "&gt;"; break;
      case '"': html += "&quot;"; break;
      default: html += c;
    }
  }
  return html;
}

// The number of the word at `at` and its length, when a word stands there.
bool WordAt(std::string_view text, std::size_t at, const ProtectedMath& math, std::size_t& n,
            std::size_t& length) {
  if (text.compare(at, math.Mark.size(), math.Mark) != 0) return false;
  std::size_t k = at + math.Mark.size();
  n = 0;
  const std::size_t digits = k;
  while (k < text.size() && IsDigit(text[k]) && k - digits < 9) {
    n = n * 10 + static_cast<std::size_t>(text[k] - '0');
    ++k;
  }
  if (k == digits || k >= text.size() || text[k] != 'z' || n >= math.Spans.size()) return false;
  length = k + 1 - at;
  return true;
}

template <typename Replace>
std::string RestoreWords(std::string_view text, const ProtectedMath& math, Replace replace) {
  if (math.Spans.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  bool inTag = false;
  while (i < text.size()) {
    const std::size_t at = text.find(math.Mark, i);
    const std::size_t stop = at == std::string_view::npos ? text.size() : at;
    for (std::size_t k = i; k < stop; ++k) {
      if (text[k] == '<') inTag = true;
      if (text[k] == '>') inTag = false;
    }
    out.append(text.substr(i, stop - i));
    if (at == std::string_view::npos) break;
    std::size_t n = 0, length = 0;
    if (!WordAt(text, at, math, n, length)) {
      out.append(math.Mark);
      i = at + math.Mark.size();
      continue;
    }
    i = at + length;
    i += replace(out, math.Spans[n], inTag, text.substr(i));
  }
  return out;
}

}  // namespace

ProtectedMath ProtectMath(std::string_view markdown) {
  ProtectedMath math;
  math.Mark = "prsloommath";
  while (markdown.find(math.Mark) != std::string_view::npos) math.Mark += 'q';
  Scan scan{markdown, &math, 0, {}};
  char fenceChar = 0;
  std::size_t fenceLength = 0;  // 0: not in fenced code
  bool previousBlank = true, previousCode = false, inList = false;
  std::size_t runStart = std::string_view::npos;
  auto endRun = [&](std::size_t at) {
    if (runStart != std::string_view::npos) ScanRun(scan, runStart, at);
    runStart = std::string_view::npos;
  };
  std::size_t start = 0;
  while (start < markdown.size()) {
    std::size_t end = markdown.find('\n', start);
    end = end == std::string_view::npos ? markdown.size() : end + 1;
    const std::string_view line = markdown.substr(start, end - start);
    const std::string_view content = ContentOf(line);
    char c = 0;
    bool code = false;
    if (fenceLength != 0) {
      code = true;
      const std::size_t n = FenceLength(content, c);
      if (n >= fenceLength && c == fenceChar &&
          content.find_first_not_of(fenceChar) == std::string_view::npos) {
        fenceLength = 0;
      }
    } else if (const std::size_t n = FenceLength(content, c); n != 0) {
      code = true;
      fenceChar = c;
      fenceLength = n;
    } else if (!IsBlankLine(line) && IsIndented(line) && !inList &&
               (previousBlank || previousCode)) {
      code = true;
    }
    const bool blank = !code && IsBlankLine(line);
    if (!code && !blank) {
      if (StartsListItem(line)) {
        inList = true;
      } else if (previousBlank && !IsIndented(line)) {
        inList = false;
      }
    }
    if (code || blank) {
      endRun(start);
    } else if (runStart == std::string_view::npos) {
      runStart = start;
    }
    previousBlank = blank;
    previousCode = code && fenceLength == 0 && IsIndented(line);
    start = end;
  }
  endRun(markdown.size());
  math.Text.append(markdown.substr(scan.Copied));
  // Lines are counted once, at the end, so that the scan stays linear.
  unsigned long line = 1;
  std::size_t k = 0;
  for (std::size_t n = 0; n < math.Spans.size(); ++n) {
    for (; k < scan.Starts[n]; ++k) {
      if (markdown[k] == '\n') ++line;
    }
    math.Spans[n].Line = line;
  }
  return math;
}

std::string RestoreMathHtml(std::string_view html, const ProtectedMath& math,
                            const MathRenderer& render) {
  return RestoreWords(html, math,
                      [&](std::string& out, const MathSpan& span, bool inTag,
                          std::string_view after) -> std::size_t {
                        if (inTag) {
                          for (const char c : span.Tex) {
                            if (IsAlnum(c)) out += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
                          }
                          return 0;
                        }
                        std::optional<std::string> shown;
                        if (render) shown = render(span);
                        const std::string inner = shown ? *shown : EscapeTex(span.Tex);
                        const bool alone = span.Display && out.size() >= 3 &&
                                           out.compare(out.size() - 3, 3, "<p>") == 0 &&
                                           after.substr(0, 4) == "</p>";
                        if (alone) {
                          out.resize(out.size() - 3);
                          out += "<div class=\"math display\">" + inner + "</div>";
                          return 4;
                        }
                        out += std::string("<span class=\"math ") +
                               (span.Display ? "display" : "inline") + "\">" + inner + "</span>";
                        return 0;
                      });
}

std::string RestoreMathText(std::string_view text, const ProtectedMath& math) {
  return RestoreWords(text, math,
                      [](std::string& out, const MathSpan& span, bool, std::string_view) {
                        out += span.Written;
                        return std::size_t{0};
                      });
}

}  // namespace prsloom
