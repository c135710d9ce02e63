/*
 * Builds an explanation as one text and then sends it to standard error. Head, Note and Snippet
 * each append whole lines to the same Explanation, so the order of the calls is the order on the
 * screen, and nothing is written before Emit. The other functions supply what goes in: places and
 * lines found in file texts, and words drawn from the recorded State.
 */
#include "text/explanation.h"

#include <algorithm>
#include <vector>

#include "text/console.h"
#include "text/disk_peek.h"
#include "text/line_reader.h"
#include "text/string_ops.h"
#include "text/visible_text.h"

namespace prsloom {

namespace {

const char* FormWords(char form) {
  switch (form) {
    case ':':
      return " (with :=, expanded when it was read)";
    case '$':
      return " (a value of several lines)";
    case '!':
      return " (the file's stem)";
    default:
      return "";
  }
}

}  // namespace

void Head(Explanation& out, const Where& where, std::string_view severity,
          std::string_view message) {
  std::string& t = out.Text;
  if (where.File.empty()) {
    t += "prsloom";
  } else {
    t += VisibleText(where.File);
    if (where.Line != 0) {
      t += ':';
      t += DecimalText(where.Line);
      if (where.Column != 0) {
        t += ':';
        t += DecimalText(where.Column);
      }
    }
  }
  t += ": ";
  t += severity;
  t += ": ";
  t += message;
  t += "\n";
}

void Note(Explanation& out, std::string_view text) {
  out.Text += "  ";
  out.Text += text;
  out.Text += "\n";
}

void Snippet(Explanation& out, const Where& where) {
  if (!where.HaveLine) return;
  std::string_view line = where.LineText;
  std::size_t column = where.Column == 0 ? 0 : static_cast<std::size_t>(where.Column - 1);
  // A long line is shown around its column.
  std::size_t start = 0;
  // With a 300-byte line and a 0-based column of 100, start is 40 and end 200, so the mark falls
  // 60 bytes into the piece. A column far past the line's end can put start beyond it too; the
  // test below then gives an empty piece, as substr would throw.
  if (column > 80) start = column - 60;
  const std::size_t end = std::min(line.size(), start + 160);
  const std::string_view piece = start < line.size() ? line.substr(start, end - start) : "";
  std::size_t markAt = 0;
  std::string shown = VisibleTextMarked(piece, column - start, markAt);
  if (start > 0) {
    shown = "..." + shown;
    markAt += 3;
  }
  if (end < line.size()) shown += "...";
  const std::string number = DecimalText(where.Line);
  const std::string gutter(number.size(), ' ');
  out.Text += "  " + number + " | " + shown + "\n";
  if (where.Column != 0) out.Text += "  " + gutter + " | " + std::string(markAt, ' ') + "^\n";
}

void Emit(const Explanation& out) {
  std::string_view text = out.Text;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    WriteErr(text.substr(0, end));
    // Leaving here matters for a last line without a line end: npos + 1 wraps to 0, nothing would
    // be removed and the loop would not end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted += VisibleText(text);
  quoted += '"';
  return quoted;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool LineOfFile(const std::string& file, std::uint64_t number, std::string& line) {
  std::string bytes;
  if (number == 0 || !PeekWholeFile(file, bytes)) return false;
  const std::vector<std::string> lines = SplitLines(bytes);
  if (number > lines.size()) return false;
  line = lines[number - 1];
  return true;
}

std::string SourceName(std::uint32_t number) {
  return number < State.SourceNames.size() ? State.SourceNames[number] : std::string();
}

std::string DefinedWhere(std::size_t var) {
  // Variable numbers count from 1, so number 3 is VarTable[2] and 0 is no entry.
  if (var == 0 || var > State.VarTable.size()) return "defined outside any file";
  const VarEntry& entry = State.VarTable[var - 1];
  const std::string file = SourceName(entry.OriginFile);
  if (file.empty()) return "defined outside any file";
  if (entry.OriginForm == 'l')
    return "the entry of " + VisibleText(file) + " line " + DecimalText(entry.OriginLine);
  return "defined in " + VisibleText(file) + " line " + DecimalText(entry.OriginLine) +
         FormWords(entry.OriginForm);
}

Where PlaceInText(const std::string& file, std::string_view text, std::size_t offset) {
  Where where;
  where.File = file;
  std::size_t lineStart = 0;
  std::uint64_t line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  std::size_t lineEnd = text.find('\n', lineStart);
  if (lineEnd == std::string_view::npos) lineEnd = text.size();
  std::string_view lineText = text.substr(lineStart, lineEnd - lineStart);
  if (!lineText.empty() && lineText.back() == '\r') lineText.remove_suffix(1);
  where.Line = line;
  where.Column = offset - lineStart + 1;
  where.LineText.assign(lineText);
  where.HaveLine = true;
  return where;
}

// The pointer goes into State.Stop.Operations and holds only while that vector is unchanged.
const OperationPlace* OperationAt(int depth) {
  const std::vector<OperationPlace>& ops = State.Stop.Operations;
  if (depth < 0 || static_cast<std::size_t>(depth) >= ops.size()) return nullptr;
  return &ops[static_cast<std::size_t>(depth)];
}

}  // namespace prsloom
