/*
 * Turns a stop or a doubtful input into text for the user: what went wrong, the place with its
 * line quoted, and the steps that led there. RecordStop copies the operations and expansions under
 * way into State.Stop, and ExplainStop later picks an explainer by the stop's kind and writes the
 * result with Emit. For a failure of the system the record is rebuilt from State.Operations
 * instead. The explainers pass places around as Where, add text to one Explanation, and use
 * NearReason to suggest names. The warnings need no stop, and those about files, names and pages
 * remember in State.WarnedFiles what has been said.
 */
#include "run/explain.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "run/progress_log.h"
#include "text/console.h"
#include "text/disk.h"
#include "text/string_ops.h"
#include "vars/expand_text.h"

namespace prsloom {

namespace {

constexpr char CtrlZ = 26;
// Three bytes long: the code that tests for the mark writes that 3 out, as in substr(i, 3) and
// remove_prefix(3).
constexpr std::string_view Bom = "\xEF\xBB\xBF";

// A place in a file that an explanation points at; Line or Column 0 when unknown.
struct Where {
  std::string File;
  std::uint64_t Line = 0;
  // Counts bytes from 1, not characters, so it can be worked out from an offset in the text.
  std::uint64_t Column = 0;
  std::string LineText;  // the line, as read, for the snippet
  // Kept apart from LineText, because an empty line can be a real line; Snippet writes nothing
  // while this is false.
  bool HaveLine = false;
};

// ----- Making bytes visible -----

// The length of the valid UTF-8 sequence at `at`, or 0.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  // C0 and C1 are left out, since they could only begin overlong forms of ASCII, and leads above
  // F4 would pass U+10FFFF. For those, and for a continuation byte with no lead, the length stays
  // 0.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  // A sequence cut off by the end of the text is invalid. This must come before the loop, which
  // reads as far as text[at + length - 1].
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  // For these leads the second byte has a narrower range: E0 below A0 and F0 below 90 are
  // overlong, F4 above 8F passes U+10FFFF, and ED above 9F is a surrogate. So ED A0 80 gives 0,
  // although its bytes have the right shape.
  if (lead == 0xE0 && byte(at + 1) < 0xA0) return 0;
  if (lead == 0xF0 && byte(at + 1) < 0x90) return 0;
  if (lead == 0xF4 && byte(at + 1) > 0x8F) return 0;
  if (lead == 0xED && byte(at + 1) > 0x9F) return 0;
  return length;
}

// The high four bits pick the first digit and the low four the second, so byte 27 gives "<0x1B>".
std::string HexByte(unsigned char c) {
  const char* digits = "0123456789ABCDEF";
  return std::string("<0x") + digits[c >> 4] + digits[c & 15] + ">";
}

// VisibleText, and where the byte at `mark` of `text` begins in the result
// (the result's size when `mark` is past the end).
std::string Visible(std::string_view text, std::size_t mark, std::size_t& markAt) {
  // Spaces before `first` and from `last` on are written as <SP>, since a reader would miss them;
  // those between stay blanks. In a text of spaces alone `first` reaches the end, so each of them
  // counts as leading.
  std::size_t first = 0;
  while (first < text.size() && text[first] == ' ') ++first;
  std::size_t last = text.size();
  while (last > first && text[last - 1] == ' ') --last;
  std::string shown;
  markAt = std::string::npos;
  for (std::size_t i = 0; i < text.size();) {
    // `i` moves by whole sequences and may step over a mark that lies inside one. The test is
    // therefore >= and not ==: such a mark lands just after the character that holds it. The npos
    // test keeps the first hit.
    if (i >= mark && markAt == std::string::npos) markAt = shown.size();
    const auto c = static_cast<unsigned char>(text[i]);
    // Tested ahead of the UTF-8 branch, because the mark is a valid sequence and would otherwise
    // be copied as it stands, unseen.
    if (text.substr(i, 3) == Bom) {
      shown += "<BOM>";
      i += 3;
      continue;
    }
    if (c >= 0x80) {
      const std::size_t length = Utf8Length(text, i);
      if (length == 0) {
        shown += HexByte(c);
        ++i;
      } else if (text.substr(i, 2) == "\xC2\xA0") {
        shown += "<NBSP>";
        i += 2;
      } else if (text.substr(i, 3) == "\xE2\x80\x8B") {
        shown += "<ZWSP>";
        i += 3;
      } else {
        // Other valid sequences are copied whole, so that names with accents or in other scripts
        // stay readable.
        shown.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    if (c == ' ') {
      shown += (i < first || i >= last) ? "<SP>" : " ";
    } else if (c == '\t') {
      shown += "<TAB>";
    } else if (c == '\r') {
      shown += "<CR>";
    } else if (c == '\0') {
      shown += "<NUL>";
    } else if (c < 0x20 || c == 0x7F) {
      shown += HexByte(c);
    } else {
      shown += static_cast<char>(c);
    }
    ++i;
  }
  // The loop never met the mark, so it lies at or past the end of the text.
  if (markAt == std::string::npos) markAt = shown.size();
  return shown;
}

std::string Quoted(std::string_view text) { return "\"" + VisibleText(text) + "\""; }

// ----- Reading what the run read -----

// The lines of `bytes` as the line reader gives them: LF ends a line, CR
// vanishes, Ctrl-Z ends the file.
std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t i = 0;
  while (i < bytes.size() && bytes[i] != CtrlZ) {
    const char c = bytes[i++];
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
    // The last line may lack its LF. "a\nb" gives "a" and "b", and so does "a\nb\n", whose last
    // line the LF has pushed already. A file with no bytes before its end or Ctrl-Z gives no
    // lines.
    if (i == bytes.size() || bytes[i] == CtrlZ) {
      if (c != '\n') lines.push_back(line);
    }
  }
  return lines;
}

// Reads the whole file again to fetch one line, counted from 1. `line` is set only on success, so
// the caller's text is left alone when the file cannot be read or has become shorter.
bool LineOfFile(const std::string& file, std::uint64_t number, std::string& line) {
  std::string bytes;
  if (number == 0 || !PeekWholeFile(file, bytes)) return false;
  const std::vector<std::string> lines = SplitLines(bytes);
  if (number > lines.size()) return false;
  line = lines[number - 1];
  return true;
}

// ----- Writing -----

struct Explanation {
  std::string Text;
};

// Writes the first line in the form compilers use, such as "site.var:12:5: error: ...". Without a
// file the program's name stands there, and without a line the column is dropped too, as it would
// mean nothing alone.
void Head(Explanation& out, const Where& where, std::string_view severity,
          std::string_view message) {
  std::string& t = out.Text;
  if (where.File.empty()) {
    t += "prsloom";
  } else {
    t += VisibleText(where.File);
    if (where.Line != 0) {
      t += ":" + DecimalText(where.Line);
      if (where.Column != 0) t += ":" + DecimalText(where.Column);
    }
  }
  t += ": ";
  t += severity;
  t += ": ";
  t += message;
  t += "\n";
}

// Indents only the first line. A text with "\n" inside, such as ScriptForms or CaretNote, must
// carry the indent of its further lines itself.
void Note(Explanation& out, std::string_view text) {
  out.Text += "  ";
  out.Text += text;
  out.Text += "\n";
}

// The line quoted with a caret under its column, as compilers show it.
void Snippet(Explanation& out, const Where& where) {
  if (!where.HaveLine) return;
  std::string_view line = where.LineText;
  std::size_t column = where.Column == 0 ? 0 : static_cast<std::size_t>(where.Column - 1);
  // A long line is shown around its column.
  std::size_t start = 0;
  // `column` counts from 0 here. Column 100 gives start 40, so at most bytes 40 to 199 are shown
  // and the marked byte stands 60 into the piece. Up to 80 the line is shown from its beginning.
  if (column > 80) start = column - 60;
  const std::size_t end = std::min(line.size(), start + 160);
  // The column can lie far past the end of the line, and `start` with it; substr would throw on
  // such a start, so the piece is empty then.
  const std::string_view piece = start < line.size() ? line.substr(start, end - start) : "";
  std::size_t markAt = 0;
  // markAt counts what Visible wrote, not what it read: a tab before the mark is shown as "<TAB>"
  // and moves the caret five places, not one.
  std::string shown = Visible(piece, column - start, markAt);
  if (start > 0) {
    shown = "..." + shown;
    markAt += 3;
  }
  if (end < line.size()) shown += "...";
  const std::string number = DecimalText(where.Line);
  // As wide as the line number, so that the two bars stand under each other.
  const std::string gutter(number.size(), ' ');
  out.Text += "  " + number + " | " + shown + "\n";
  if (where.Column != 0) out.Text += "  " + gutter + " | " + std::string(markAt, ' ') + "^\n";
}

// Hands over one line at a time, without its LF. Head and Note end their text with "\n", so the
// view is empty after the last line and the loop ends with no blank line added. An empty
// explanation writes nothing.
void Emit(const Explanation& out) {
  std::string_view text = out.Text;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    WriteErr(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// ----- Places -----

std::string SourceName(std::uint32_t number) {
  // A number outside the table gives "", which DefinedWhere takes to mean that the variable came
  // from no file.
  return number < State.SourceNames.size() ? State.SourceNames[number] : std::string();
}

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

// Where variable number `var` was defined, in words: "defined in FILE line N (FORM)".
std::string DefinedWhere(std::size_t var) {
  // Variable numbers count from 1 and 0 means none, so number `var` is VarTable[var - 1]. Callers
  // can pass a 0 straight in and get words that fit.
  if (var == 0 || var > State.VarTable.size()) return "defined outside any file";
  const VarEntry& entry = State.VarTable[var - 1];
  const std::string file = SourceName(entry.OriginFile);
  if (file.empty()) return "defined outside any file";
  if (entry.OriginForm == 'l')
    return "the entry of " + VisibleText(file) + " line " + DecimalText(entry.OriginLine);
  return "defined in " + VisibleText(file) + " line " + DecimalText(entry.OriginLine) +
         FormWords(entry.OriginForm);
}

// The 1-based line and column of byte `offset` of a whole text, and that line.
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
  // Drops the CR of a CR LF line end, which the snippet would otherwise show as "<CR>".
  if (!lineText.empty() && lineText.back() == '\r') lineText.remove_suffix(1);
  where.Line = line;
  where.Column = offset - lineStart + 1;
  where.LineText.assign(lineText);
  where.HaveLine = true;
  return where;
}

// Gives null for a depth outside the record, so a caller may ask for the parent of the outermost
// operation. The pointer leads into State.Stop.Operations and holds only until that list is filled
// again.
const OperationPlace* OperationAt(int depth) {
  const std::vector<OperationPlace>& ops = State.Stop.Operations;
  if (depth < 0 || static_cast<std::size_t>(depth) >= ops.size()) return nullptr;
  return &ops[static_cast<std::size_t>(depth)];
}

// Where byte `offset` of a scan's own text stands in its context file.
Where PlaceInScanText(const ScanPlace& scan, std::size_t offset) {
  // A template is expanded as one text, so an offset in it gives line and column directly. Under
  // another operation the text is a piece of the current line, and the piece has to be found in
  // that line first.
  const OperationPlace* op = OperationAt(scan.Depth);
  if (op != nullptr && op->Verb == 'P' && op->Name == scan.ContextFile)
    return PlaceInText(scan.ContextFile, scan.Text, offset);
  Where where;
  where.File = scan.ContextFile;
  if (op == nullptr) return where;
  where.Line = op->Line;
  if (op->Line != 0) {
    where.LineText = op->LineText;
    where.HaveLine = true;
    // A directive's text is a piece of its line, after the directive character.
    const std::size_t at = scan.Text.empty() ? std::string::npos : op->LineText.find(scan.Text, 1);
    // In the line "#run^x^" the text "run^x^" is found at 1, so offset 3, the first "^", gives
    // column 5. When the text is not in the line, Column stays 0 and no caret is drawn.
    if (at != std::string::npos) where.Column = at + offset + 1;
  }
  return where;
}

// Where byte `offset` of the value of variable number `var` was written.
Where PlaceInValue(std::size_t var, std::size_t offset) {
  Where where;
  // With no such variable the place is left empty, and Head then writes the program's name instead
  // of a file.
  if (var == 0 || var > State.VarTable.size()) return where;
  const VarEntry& entry = State.VarTable[var - 1];
  where.File = SourceName(entry.OriginFile);
  // Must live as long as `value`, which may be a view of bytes read into it.
  std::string held;
  const std::string_view value = PeekValueBytes(entry, held);
  switch (entry.OriginForm) {
    case '$': {
      // Each line of the value was followed by CR LF; the value starts on the next line.
      Where inValue = PlaceInText(where.File, value, offset);
      inValue.Line += entry.OriginLine;
      return inValue;
    }
    // These values lie on one line from OriginColumn on, so an offset moves only the column.
    case '=':
    case 'l':
      where.Line = entry.OriginLine;
      where.Column = entry.OriginColumn + offset;
      where.HaveLine = LineOfFile(where.File, where.Line, where.LineText);
      return where;
    // A value expanded when it was read, or made from the file's stem, no longer matches the bytes
    // of its line. Only the line is given, and Column stays 0.
    default:
      where.Line = entry.OriginLine;
      where.HaveLine = LineOfFile(where.File, where.Line, where.LineText);
      return where;
  }
}

// `Var` tells which text the offset counts in: 0 for the scan's own text, otherwise the value of
// that variable.
Where PlaceOfRef(const ScanPlace& scan, const RefPlace& ref) {
  return ref.Var == 0 ? PlaceInScanText(scan, ref.Offset) : PlaceInValue(ref.Var, ref.Offset);
}

std::string Located(const Where& where) {
  std::string text = VisibleText(where.File);
  if (where.Line != 0) text += ":" + DecimalText(where.Line);
  if (where.Line != 0 && where.Column != 0) text += ":" + DecimalText(where.Column);
  return text;
}

std::string RefText(const RefPlace& ref) {
  return std::string(1, ref.Marker) + VisibleText(ref.Name) + ref.Marker;
}

// The steps from the context file's text to the reference that failed.
void Chain(Explanation& out, const std::vector<ScanPlace>& scans, bool lastFailed,
           bool unpaired = false) {
  std::size_t total = 0;
  for (const ScanPlace& scan : scans) total += scan.Refs.size();
  // One reference in one scan is already shown by the snippet; the chain starts to help at two
  // steps.
  if (total < 2 && scans.size() < 2) return;
  Note(out, "how the run got there:");
  for (std::size_t s = 0; s < scans.size(); ++s) {
    const ScanPlace& scan = scans[s];
    for (std::size_t r = 0; r < scan.Refs.size(); ++r) {
      const RefPlace& ref = scan.Refs[r];
      const bool last = s + 1 == scans.size() && r + 1 == scan.Refs.size();
      std::string step = "  " + Located(PlaceOfRef(scan, ref)) + ": " +
                         (last && unpaired ? std::string("^") : RefText(ref));
      // References run from outer to inner. The next one was met inside the value that this one
      // refers to, so its Var is the number of the variable named here.
      if (r + 1 < scan.Refs.size()) {
        const std::size_t next = scan.Refs[r + 1].Var;
        step += " takes the value of " + Quoted(ref.Name) + ", " + DefinedWhere(next);
      } else if (s + 1 < scans.size()) {
        // The last reference of a scan that has another scan after it is the one that led to that
        // template.
        step += " includes the template " + Quoted(scans[s + 1].ContextFile);
      } else if (lastFailed) {
        step += unpaired ? " has no partner" : " is the reference that failed";
      } else if (ref.Marker == '~') {
        step += " names the template";
      }
      Note(out, step);
    }
  }
}

// ----- Near names -----

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// `name` without byte-order marks and blanks at either end.
std::string_view Trimmed(std::string_view name) {
  // Marks and blanks can take turns at an end, so the passes go on until one of them removes
  // nothing.
  for (bool changed = true; changed;) {
    changed = false;
    if (name.substr(0, 3) == Bom) {
      name.remove_prefix(3);
      changed = true;
    }
    if (!name.empty() && IsBlank(name.front())) {
      name.remove_prefix(1);
      changed = true;
    }
    if (name.size() >= 3 && name.substr(name.size() - 3) == Bom) {
      name.remove_suffix(3);
      changed = true;
    }
    if (!name.empty() && IsBlank(name.back())) {
      name.remove_suffix(1);
      changed = true;
    }
  }
  return name;
}

// Why `wanted` is near `have`, or "" when it is not.
std::string NearReason(std::string_view wanted, std::string_view have) {
  // An exact match is no near name. The tests after it run from the plainest reason to the
  // weakest, because only the first that holds is told.
  if (wanted == have) return "";
  if (EqualIgnoringAsciiCase(wanted, have)) return "differs in letter case";
  const std::string_view a = Trimmed(wanted);
  const std::string_view b = Trimmed(have);
  if (EqualIgnoringAsciiCase(a, b)) {
    // The trimmed names agree here while the full ones do not, so the difference lies at an end: a
    // mark or a blank.
    const bool bomA = wanted.find(Bom) != std::string_view::npos;
    const bool bomB = have.find(Bom) != std::string_view::npos;
    if (bomA) return "yours holds a byte-order mark";
    if (bomB) return "that one holds a byte-order mark";
    // The sum is just wanted.size(), so the longer name is the one said to have the blank; at
    // equal lengths it is `have`.
    return a.size() + (wanted.size() - a.size()) > have.size() ? "yours has a blank at an end"
                                                               : "that one has a blank at an end";
  }
  // Only `wanted` is cut, so "header.tpl." is near "header.tpl", while the reverse is left to the
  // spelling test below.
  std::string_view dotless = wanted;
  while (!dotless.empty() && (dotless.back() == '.' || IsBlank(dotless.back())))
    dotless.remove_suffix(1);
  if (dotless != wanted && EqualIgnoringAsciiCase(dotless, have))
    return "yours ends with a dot or blank";
  if (a.size() >= 3 && b.size() >= 3 && a.size() <= 40 && b.size() <= 40) {
    // A wanted name of 3 to 7 bytes may be one edit away, a longer one two. Shorter names would be
    // near too many others, and above 40 bytes no distance is worked out.
    const std::size_t limit = a.size() >= 8 ? 2 : 1;
    if (EditDistance(a, b, limit) <= limit) return "a small difference in spelling";
  }
  return "";
}

}  // namespace

std::string VisibleText(std::string_view text) {
  std::size_t ignored = 0;
  return Visible(text, text.size(), ignored);
}

// Counts the edits that turn one name into the other, ignoring ASCII case. The result is exact up
// to `limit`; limit + 1 stands for any greater distance.
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit) {
  const std::size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  // One edit changes the length by at most one, so a greater gap settles the answer without the
  // table.
  if (gap > limit) return limit + 1;
  const auto same = [&](std::size_t i, std::size_t j) {
    return AsciiUpper(static_cast<unsigned char>(a[i])) ==
           AsciiUpper(static_cast<unsigned char>(b[j]));
  };
  // Three rows of the table, so that two neighbours swapped count as one edit.
  std::vector<std::size_t> before(b.size() + 1), row(b.size() + 1), next(b.size() + 1);
  // Row 0: making the first j bytes of `b` out of nothing takes j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    next[0] = i;
    std::size_t best = next[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The three choices are dropping a byte of `a`, adding one of `b`, and putting one in place
      // of the other, which is free when they match.
      next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (same(i - 1, j - 1) ? 0 : 1)});
      // For two swapped neighbours the cost is taken from two rows up and two columns left, plus
      // one: "haeder" is one edit from "header", where two replacements would count as two.
      if (i > 1 && j > 1 && same(i - 1, j - 2) && same(i - 2, j - 1))
        next[j] = std::min(next[j], before[j - 2] + 1);
      best = std::min(best, next[j]);
    }
    // Later rows build on this one, so once its least cell is over the limit the result cannot
    // come back under it. The swap rule skips a row, but a cell it starts from is at most one
    // below a cell of this row.
    if (best > limit) return limit + 1;
    // Moves the rows up by exchanging buffers: `before` gets row i - 1 and `row` gets row i.
    // `next` is left with old numbers, which the next turn overwrites from left to right.
    before.swap(row);
    row.swap(next);
  }
  return std::min(row[b.size()], limit + 1);
}

namespace {

// ----- Lines that are no line form -----

constexpr std::string_view ScriptForms =
    "a build-script line is #script, %file (a lone % clears the variables), ~template>page,\n"
    "  @var=list#script, ;comment, or empty";
constexpr std::string_view VarFileForms =
    "a variable-file line is name=value, name:=value (expanded at once), !name (the file's stem),\n"
    "  %file (an include), ;comment, empty, or $name with lines up to a lone $ (several lines)";

void ExplainBadLine(Explanation& out) {
  const StopRecord& stop = State.Stop;
  const OperationPlace* op = OperationAt(stop.Depth);
  if (op == nullptr) return;
  // 'B' is a build script; an operation with any other verb is treated as a variable file.
  const bool script = op->Verb == 'B';
  const std::string& line = op->LineText;
  Where where;
  where.File = op->Name;
  where.Line = op->Line;
  where.Column = 1;
  where.LineText = line;
  where.HaveLine = true;
  std::string hint;
  // An empty line counts as only blanks too, so the branches that look at line[0] and
  // line[firstShown] run only when a visible character exists.
  const std::size_t firstShown = line.find_first_not_of(" \t");
  const bool onlyBlanks = firstShown == std::string::npos;
  // The marks are tested first, since they stand before a line that otherwise looks right and
  // would send the later tests to a wrong hint.
  if (line.substr(0, 3) == Bom) {
    hint = op->Line == 1 ? "the file starts with a UTF-8 byte-order mark: save it without one"
                         : "the line starts with a byte-order mark: remove it";
  } else if (line.substr(0, 2) == "\xFF\xFE" || line.substr(0, 2) == "\xFE\xFF") {
    hint = "the file is UTF-16: save it as UTF-8, without a byte-order mark";
  } else if (onlyBlanks) {
    hint = "the line holds only blanks: an empty line has no characters at all";
  } else if (IsBlank(line[0])) {
    const char first = line[firstShown];
    // In a variable file a blank may be part of a name. Only when the first visible character
    // opens a line form is the blank blamed; a line such as "  title" is said to lack its "=".
    if (script || first == '$' || first == '!' || first == '%' || first == ';') {
      hint = std::string("the line starts with a ") + (line[0] == '\t' ? "tab" : "blank") + ": " +
             (script ? "directives" : "line forms") + " start in column 1";
    } else {
      hint = "a definition needs an \"=\" between its name and its value";
    }
  } else if (script) {
    const std::size_t later = line.find_first_of("#%~@;");
    // Tested before `later` is used: "// see #3" holds a "#", but is plainly meant as a comment.
    if (line.rfind("//", 0) == 0 || line.rfind("--", 0) == 0 || line.rfind("<!--", 0) == 0) {
      hint = "a comment line starts with \";\"";
    } else if (later != std::string::npos) {
      hint = std::string("\"") + line[later] + "\" stands at column " + DecimalText(later + 1) +
             ": directives start in column 1";
    } else if (line.find('=') != std::string::npos) {
      hint =
          "definitions belong in a variable file: put the line in one (vars.var, say) and load "
          "it with %vars.var";
    } else {
      hint = "the first character decides what a line does";
    }
  } else {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      where.Column = colon + 1;
      // For "title: Home" the colon is byte 5, so the caret goes to column 6. `after` skips the
      // colon and one blank, and the suggested line is "title=Home".
      std::string fixed = line.substr(0, colon) + "=";
      std::size_t after = colon + 1;
      if (after < line.size() && line[after] == ' ') ++after;
      fixed += line.substr(after);
      hint = Quoted(line) + ": a definition is name=value, as in " + Quoted(fixed);
    } else if (line[0] == '#') {
      hint = "a comment line starts with \";\"";
    } else {
      hint = "a definition needs an \"=\" between its name and its value";
    }
  }
  Head(out, where, "error", script ? "this line is no directive" : "this line is no definition");
  Snippet(out, where);
  Note(out, script ? ScriptForms : VarFileForms);
  Note(out, hint);
}

// ----- References -----

bool LooksLikeProse(std::string_view name) {
  // Tells whether a "^" was probably meant as a plain caret. "x^2 + y^2" gives the name "2 + y",
  // caught by its blank, and "2^10^3" gives "10", caught by its first digit. Callers test for the
  // empty name themselves.
  if (name.empty()) return false;
  for (char c : name) {
    const bool nameChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!nameChar) return true;
  }
  return name[0] >= '0' && name[0] <= '9';
}

constexpr std::string_view CaretNote =
    "\"^\" has no escape: every \"^\" opens a reference that runs to the next \"^\";\n"
    "  to show a caret in a page, write &#94;";

void NearVariables(Explanation& out, std::string_view name) {
  if (State.VarTable.empty()) {
    Note(out, "no variable is declared at this point (a lone % in a build script clears them all)");
    return;
  }
  std::size_t shown = 0;
  // Lists at most five names, in the order of the table and not by nearness. The heading is
  // written with the first hit, so no hit leaves no trace.
  for (std::size_t i = 0; i < State.VarTable.size() && shown < 5; ++i) {
    const std::string reason = NearReason(name, State.VarTable[i].Name);
    if (reason.empty()) continue;
    if (shown++ == 0) Note(out, "declared names near it:");
    Note(out, "  " + Quoted(State.VarTable[i].Name) + ", " + DefinedWhere(i + 1) + ": " + reason);
  }
}

void ExplainReference(Explanation& out) {
  const StopRecord& stop = State.Stop;
  // The failed reference is the last one of the last scan, so both lists must hold something
  // before back() is called.
  if (stop.Scans.empty() || stop.Scans.back().Refs.empty()) return;
  const ScanPlace& scan = stop.Scans.back();
  const RefPlace& ref = scan.Refs.back();
  const Where where = PlaceOfRef(scan, ref);
  std::string message;
  if (stop.Kind == StopKind::UnterminatedRef) {
    message = "this \"^\" has no closing \"^\"";
  } else if (stop.Kind == StopKind::RecursiveVar) {
    message = "the variable " + Quoted(stop.Subject) + " refers to itself";
  } else if (ref.Marker == '~') {
    message = "the file reference " + RefText(ref) + " names no declared variable";
  } else {
    message = Quoted(stop.Subject) + " is not a declared variable";
  }
  Head(out, where, "error", message);
  Snippet(out, where);
  // A reference can fail inside a variable's value. The place is then the file that defined the
  // variable, while the log names another file, and the two would seem to disagree.
  if (where.File != scan.ContextFile) {
    Note(out,
         "the log names " + Quoted(scan.ContextFile) + ", the file whose text was being expanded");
  }
  Chain(out, stop.Scans, true, stop.Kind == StopKind::UnterminatedRef);
  if (stop.Kind == StopKind::UnterminatedRef) {
    Note(out, CaretNote);
    // A "^" without a partner encloses no name, so there is nothing to compare with the declared
    // ones.
    return;
  }
  if (stop.Kind == StopKind::RecursiveVar) {
    Note(out,
         "a value is expanded anew at each reference, so this one would never end;\n"
         "  to build on an earlier value, define it with :=, which expands at once (name:=^name^ "
         "more)");
    return;
  }
  if (ref.Marker == '~') {
    Note(out,
         "~name~ takes a variable that holds the template's name:\n"
         "  define, say, header=header.tpl in a variable file and write ~header~");
    // Catches a file's own name written between the "~" signs, where a variable's name belongs.
    if (IsRegularFile(stop.Subject))
      Note(out, "a file " + Quoted(stop.Subject) + " exists, but no variable has that name");
  }
  if (stop.Subject.empty() && ref.Marker == '^')
    Note(out, "two \"^\" in a row refer to the variable with the empty name");
  if (ref.Marker == '^' && (stop.Subject.empty() || LooksLikeProse(stop.Subject)))
    Note(out, CaretNote);
  NearVariables(out, stop.Subject);
}

// ----- Who asked for a file -----

// The field of a directive line that names a file, and its column.
void FieldOfLine(char childVerb, std::string_view line, std::size_t& column, std::string& field) {
  // Starts with the plain form, a directive character and the name from column 2. Page and listing
  // lines name two files, and for them `childVerb` decides which part replaces it.
  column = 2;
  field.assign(TakeText(line, 2, MaxFieldLen));
  if (line.empty()) return;
  if (line[0] == '~') {
    const std::size_t sep = line.find('>');
    // In "~a.tpl>b.htm" the ">" is byte 6, so the page's name starts at column 8. For another
    // child the template's name is taken and column 2 stays right.
    if (childVerb == 'M' && sep != std::string_view::npos) {
      column = sep + 2;
      field.assign(line.substr(sep + 1));
    } else {
      field.assign(sep == std::string_view::npos ? "" : line.substr(1, sep - 1));
    }
  } else if (line[0] == '@') {
    const std::size_t eq = line.find('=');
    // The "#" is searched for from the "=" on. In "@item=list.txt#row.mak" these are bytes 5 and
    // 14, so the list name starts at column 7 and the script name at column 16.
    const std::size_t hash = line.find('#', eq == std::string_view::npos ? 0 : eq);
    const std::size_t from = eq == std::string_view::npos ? 0 : eq + 1;
    if (childVerb == 'l') {
      column = from + 1;
      field.assign(line.substr(from, hash == std::string_view::npos ? 0 : hash - from));
    } else if (hash != std::string_view::npos) {
      column = hash + 2;
      field.assign(line.substr(hash + 1));
    }
  }
}

// The variables that a piece of a directive refers to, with where each was set.
void NamesInField(Explanation& out, std::string_view field) {
  std::size_t at = 0;
  std::size_t shown = 0;
  while (shown < 5) {
    // Takes the "^" signs in pairs. The search goes on behind the closing one, which would
    // otherwise be taken for the next opening one, and a "^" with no partner ends it.
    const std::size_t open = field.find('^', at);
    if (open == std::string_view::npos) return;
    const std::size_t close = field.find('^', open + 1);
    if (close == std::string_view::npos) return;
    const std::string_view name = field.substr(open + 1, close - open - 1);
    const std::size_t number = FindVar(name);
    // A name that is not declared is passed over and does not count towards the five.
    if (number != 0) {
      std::string held;
      const std::string_view value = PeekValueBytes(State.VarTable[number - 1], held);
      Note(out, "  ^" + VisibleText(name) + "^ is " + Quoted(value) + ", " + DefinedWhere(number));
      ++shown;
    }
    at = close + 1;
  }
}

// Names the line or the reference that started the operation at `depth`.
void Requester(Explanation& out, int depth, bool head, std::string_view severity,
               std::string_view message) {
  const OperationPlace* op = OperationAt(depth);
  const OperationPlace* parent = OperationAt(depth - 1);
  if (op == nullptr) return;
  // With no operation around it, this one was started by the command line or by the default
  // script, so there is no line to quote.
  if (parent == nullptr) {
    Where where;
    if (head) Head(out, where, severity, message);
    if (op->Verb == 'B' && op->Name == "all.mak" && State.ScriptCount == 0) {
      Note(out,
           "no build script was named on the command line, so all.mak runs:\n"
           "  run prsloom in the site's folder, or name a script");
      std::size_t shown = 0;
      for (const std::string& have : FolderNames("")) {
        // The size test leaves out a file called just ".mak". `shown` is counted last, after the
        // name has matched, so other files do not use up the five places.
        if (have.size() > 4 && EqualIgnoringAsciiCase(have.substr(have.size() - 4), ".mak") &&
            shown++ < 5)
          Note(out, "  a build script here: " + Quoted(have));
      }
    } else {
      Note(out, "it was named on the command line");
    }
    return;
  }
  // A template of a page is asked for by the page's line; a listed script by
  // the listing's line; a template inside a text by its file reference.
  const OperationPlace* asker = parent;
  // With a script at depth 0, its page at 1 and the template at 2, the asking line is the
  // script's, two levels up. Below depth 2 there is no such level.
  if ((parent->Verb == 'M' || parent->Verb == 'l') && depth >= 2) asker = OperationAt(depth - 2);
  const std::vector<ScanPlace>& scans = State.Stop.Scans;
  // Only an expansion of the operation just above can have started this one, and only through a
  // "~" reference. In other cases the asker's line is quoted instead.
  if (!scans.empty() && scans.back().Depth == depth - 1 && !scans.back().Refs.empty() &&
      scans.back().Refs.back().Marker == '~') {
    const ScanPlace& scan = scans.back();
    const RefPlace& ref = scan.Refs.back();
    const Where where = PlaceOfRef(scan, ref);
    if (head) Head(out, where, severity, message);
    Snippet(out, where);
    std::size_t number = FindVar(ref.Name);
    Note(out, "the file reference " + RefText(ref) + " asked for it: the variable " +
                  Quoted(ref.Name) + " holds the name, " + DefinedWhere(number));
    Chain(out, scans, false);
    return;
  }
  Where where;
  where.File = asker->Name;
  where.Line = asker->Line;
  where.LineText = asker->LineText;
  where.HaveLine = asker->Line != 0;
  std::size_t column = 0;
  std::string field;
  if (where.HaveLine) {
    // Chosen by the parent, because the quoted line may be two levels up: a page's child is its
    // template, a listing's child its script. FieldOfLine then puts the caret under that part of
    // the line.
    const char childVerb = parent->Verb == 'M' ? 'P' : (parent->Verb == 'l' ? 'B' : op->Verb);
    FieldOfLine(parent->Verb == 'l' ? 'B' : childVerb, where.LineText, column, field);
    where.Column = column;
  }
  if (head) Head(out, where, severity, message);
  Snippet(out, where);
  if (parent->Verb == 'l') {
    Note(out, "the listing runs this script once for each line of " + Quoted(parent->Name));
  }
  if (field.find('^') != std::string::npos) {
    Note(out, "the name is " + Quoted(field) + " with its references expanded:");
    NamesInField(out, field);
  }
}

void NearFiles(Explanation& out, const std::string& name) {
  // Tested first, because a folder does exist under this name and a search for near names would
  // mislead.
  if (IsFolderName(name)) {
    Note(out, Quoted(name) + " is a folder, not a file");
    return;
  }
  const std::size_t slash = name.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  // A missing folder explains the failure by itself, and it holds no names to compare.
  if (!folder.empty() && !IsFolderName(folder)) {
    Note(out, "the folder " + Quoted(folder) + " does not exist");
    return;
  }
  std::size_t shown = 0;
  for (const std::string& have : FolderNames(folder)) {
    const std::string reason = NearReason(base, have);
    if (reason.empty()) continue;
    if (shown++ == 0) {
      Note(out, folder.empty() ? std::string("names near it in the current folder:")
                               : "names near it in the folder " + Quoted(folder) + ":");
    }
    // name[slash] keeps the separator that the name was written with. It is read only when
    // `folder` is not empty, and then a slash was found.
    const std::string path = folder.empty() ? have : folder + name[slash] + have;
    Note(out, "  " + Quoted(have) + (IsFolderName(path) ? " (a folder)" : "") + ": " + reason);
    if (shown == 5) break;
  }
}

// A name such as "site.var ; the values" holds a comment written after the
// directive: ";" starts a comment only at the start of a line. Notes it and
// returns true when the name before the comment is a file, or ends with a blank.
bool CommentAfterName(Explanation& out, const std::string& name) {
  const std::size_t semicolon = name.find(';');
  // A ";" at the very start leaves nothing before it; past this line `before` has at least one
  // byte, as before.back() needs.
  if (semicolon == std::string::npos || semicolon == 0) return false;
  std::string before = name.substr(0, semicolon);
  const bool blank = IsBlank(before.back());
  while (!before.empty() && IsBlank(before.back())) before.pop_back();
  const bool exists = !before.empty() && IsRegularFile(before);
  // Without a blank before the ";" and without such a file, the ";" may well belong to the name,
  // as in "a;b.txt", and nothing is said.
  if (before.empty() || (!blank && !exists)) return false;
  Note(out, "the name holds " + Quoted(name.substr(before.size())) +
                ", a comment after the directive:\n  \";\" starts a comment only in column 1, "
                "so the rest of the line is part of the name");
  Note(out, (exists ? Quoted(before) + " exists: " : std::string()) +
                "put the comment on a line of its own, above the directive");
  return true;
}

void ExplainFileNotFound(Explanation& out) {
  const StopRecord& stop = State.Stop;
  const std::string& name = stop.Subject;
  const OperationPlace* op = OperationAt(stop.Depth);
  const char* what = "the file";
  if (op != nullptr) {
    if (op->Verb == 'B') what = "the build script";
    if (op->Verb == 'L') what = "the variable file";
    if (op->Verb == 'l') what = "the list file";
    if (op->Verb == 'P') what = "the template";
  }
  // Writes the head and the line that asked for the file; the notes below are about the name
  // itself.
  Requester(out, stop.Depth, true, "error",
            std::string(what) + " " + Quoted(name) + " is not found");
  if (name.empty()) {
    Note(out, "the name is empty");
    const OperationPlace* parent = OperationAt(stop.Depth - 1);
    if (parent != nullptr && parent->Verb == 'M')
      Note(out, "a page line is ~template>page: this one has no template name before \">\"");
    if (op != nullptr && op->Verb == 'l')
      Note(out, "a listing line is @var=list#script: the list name stands between \"=\" and \"#\"");
    // An empty name can be near nothing, so the tests below are left out; name.back() and
    // name.front() also need at least one byte.
    return;
  }
  if (name.find(Bom) != std::string::npos) {
    Note(out,
         "the name holds a byte-order mark, which does not show:\n"
         "  it came from a file saved with one; save that file without it");
  }
  // A comment in the name explains it fully, so blanks and near names are not gone into.
  if (CommentAfterName(out, name)) return;
  if (IsBlank(name.back())) Note(out, "the name ends with a blank, which is part of the name");
  if (IsBlank(name.front())) Note(out, "the name starts with a blank, which is part of the name");
  NearFiles(out, name);
}

// ----- Nesting -----

const char* StepWords(char verb) {
  switch (verb) {
    case 'B':
      return "runs the script";
    case 'L':
      return "loads";
    case 'l':
      return "lists";
    case 'M':
      return "makes the page";
    case 'P':
      return "processes the template";
    default:
      return "starts";
  }
}

// The innermost expansion that the operation at `depth` had under way, if any.
const ScanPlace* ScanAtDepth(int depth) {
  const std::vector<ScanPlace>& scans = State.Stop.Scans;
  // Scans run from outer to inner, so going backwards meets the innermost first. The index is
  // compared before it is lowered, which lets the unsigned `i` reach 0 without wrapping in the
  // body.
  for (std::size_t i = scans.size(); i-- > 0;) {
    if (scans[i].Depth == depth) return &scans[i];
  }
  return nullptr;
}

// Where the operation at `depth` started the one above it: its line, or for
// a template the file reference in its text.
Where StepPlace(std::size_t depth) {
  const std::vector<OperationPlace>& ops = State.Stop.Operations;
  const OperationPlace& op = ops[depth];
  Where where;
  where.File = op.Name;
  if (op.Line != 0) {
    where.Line = op.Line;
    where.LineText = op.LineText;
    where.HaveLine = true;
    std::string field;
    std::size_t column = 0;
    // The verb of the operation that was started decides which part of the line is marked; the
    // last operation started none, and '?' asks for the plain form.
    const char next = depth + 1 < ops.size() ? ops[depth + 1].Verb : '?';
    FieldOfLine(next, where.LineText, column, field);
    where.Column = column;
    return where;
  }
  const ScanPlace* scan = ScanAtDepth(static_cast<int>(depth));
  if (scan != nullptr && !scan->Refs.empty()) {
    const Where at = PlaceOfRef(*scan, scan->Refs.back());
    // A reference inside a variable's value lies in the file that defined the variable. When that
    // is another file, only this operation's name is given, so the chain still reads file by file.
    if (at.File == op.Name) return at;
  }
  return where;
}

void ExplainNestingTooDeep(Explanation& out) {
  const std::vector<OperationPlace>& ops = State.Stop.Operations;
  if (ops.size() < 2) return;
  const OperationPlace& refused = ops.back();
  std::size_t from = ops.size() - 1;
  // Looks back for the latest earlier start of the refused operation. With a, b, a at the end,
  // `from` lands on the first of those a's, and the chain has two steps: a starts b, b starts a.
  // With no match `from` stays at the end and no chain is written.
  for (std::size_t i = ops.size() - 1; i-- > 0;) {
    if (ops[i].Verb == refused.Verb && ops[i].Name == refused.Name) {
      from = i;
      break;
    }
  }
  // The refused operation did no work of its own, so the place is where the one below it asked for
  // it.
  const Where where = StepPlace(ops.size() - 2);
  Head(out, where, "error",
       "operations nest more than " + DecimalText(MaxNestDepth) + " deep: " + Quoted(refused.Name) +
           " is started again while it is still under way");
  Snippet(out, where);
  if (from == ops.size() - 1) return;
  Note(out, "the chain that repeats:");
  std::size_t shown = 0;
  for (std::size_t i = from; i + 1 < ops.size() && shown < 12; ++i, ++shown) {
    const Where step = StepPlace(i);
    Note(out,
         "  " + Located(step) + ": " + StepWords(ops[i + 1].Verb) + " " + Quoted(ops[i + 1].Name));
  }
  Note(out, "nothing stops such a cycle but this limit: remove the include that closes it");
}

// ----- Options -----

void ExplainUnknownOption(Explanation& out) {
  const std::string& arg = State.Stop.Subject;
  Head(out, Where{}, "error", "unknown option " + Quoted(arg));
  Note(out,
       "the options: /? (help and version), /c0 /c1 /c2 (compression), /l (lower-case tag "
       "names);\n  \"-\" works as \"/\", and only the second character counts");
  std::string lower;
  for (char c : arg) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  const bool asksHelp = lower == "--help" || lower == "-h" || lower == "/h" || lower == "-help" ||
                        lower == "/help" || lower == "--version" || lower == "-v" ||
                        lower == "/v" || lower == "-version" || lower == "/version" ||
                        lower == "--usage" || lower == "-?" || lower == "/?";
  if (asksHelp) {
    Note(out,
         "prsloom '/?' prints the help and the version (quote it: the shell expands an unquoted "
         "/?)");
  }
  if (arg.size() >= 2 && arg[1] == 'C') Note(out, "options are lower case: /c1, not /C1");
  if (arg.size() >= 2 && arg[1] == 'L') Note(out, "options are lower case: /l, not /L");
  // The search for "/" starts at 1 to pass over the one that made this an option. A path such as
  // "/home/me/site.mak" meets both tests.
  if (arg.find('/', 1) != std::string::npos || arg.find('.') != std::string::npos) {
    Note(out,
         "an argument that starts with \"/\" or \"-\" is always an option: name a build script "
         "by a relative name (cd to its folder first)");
  }
}

// ----- Failures of the system -----

// A page name that starts with a blank came from "~template > page": the
// blanks belong to the names, and the line without them is what was meant.
void BlanksAroundPageSign(Explanation& out, const OperationPlace* asker) {
  Note(out, "the page name starts with a blank, which is part of the name");
  if (asker == nullptr || asker->Line == 0) return;
  const std::string_view line = asker->LineText;
  const std::size_t sep = line.find('>');
  if (line.empty() || line[0] != '~' || sep == std::string_view::npos) return;
  // Only the blanks that face the ">" are cut: "~a > b" gives the names "a " and " b", and the
  // line suggested is "~a>b".
  std::string_view templateName = line.substr(1, sep - 1);
  std::string_view pageName = line.substr(sep + 1);
  while (!templateName.empty() && IsBlank(templateName.back())) templateName.remove_suffix(1);
  while (!pageName.empty() && IsBlank(pageName.front())) pageName.remove_prefix(1);
  Note(out, "blanks around \">\" belong to the names: write the line as " +
                Quoted("~" + std::string(templateName) + ">" + std::string(pageName)));
}

void ExplainOsFailure(Explanation& out, std::string_view report) {
  // The stack has unwound: the places hold names and line numbers, and the
  // lines are read again.
  StopRecord& stop = State.Stop;
  stop.Depth = State.NestDepth;
  stop.Operations.clear();
  stop.Scans.clear();
  for (int d = 0; d <= State.NestDepth && d <= MaxNestDepth; ++d) {
    OperationPlace place = State.Operations[static_cast<std::size_t>(d)];
    // LineNow may point to a line whose reader is gone by now, so it is cleared and the text is
    // fetched from the file by its number.
    place.LineNow = nullptr;
    place.LineText.clear();
    // A line that cannot be read back is marked unknown with 0; otherwise an empty text would be
    // quoted as if it were the line.
    if (place.Line != 0 && !LineOfFile(place.Name, place.Line, place.LineText)) place.Line = 0;
    stop.Operations.push_back(std::move(place));
  }
  const OperationPlace* op = OperationAt(stop.Depth);
  // With NestDepth below 0 the loop above has copied nothing, so no operation was under way.
  if (op == nullptr) {
    Head(out, Where{}, "note", "the failure came while writing the log to standard output");
    return;
  }
  std::string doing = "while ";
  switch (op->Verb) {
    case 'B':
      doing += "running the build script ";
      break;
    case 'L':
      doing += "loading the variable file ";
      break;
    case 'l':
      doing += "reading the list file ";
      break;
    case 'M':
      doing += "making the page ";
      break;
    case 'P':
      doing += "reading the template ";
      break;
    default:
      doing += "working on ";
  }
  doing += Quoted(op->Name);
  if (op->Line != 0) doing += " (at its line " + DecimalText(op->Line) + ")";
  Requester(out, stop.Depth, true, "note", doing + ", asked for here");
  if (op->Verb == 'M' && IsFolderName(op->Name))
    Note(out, Quoted(op->Name) + " is a folder: a page needs a file name");
  // A leading blank is looked at first, as it often explains a failure that the test for a missing
  // folder would put down to the path.
  if (op->Verb == 'M' && !op->Name.empty() && IsBlank(op->Name.front())) {
    BlanksAroundPageSign(out, OperationAt(stop.Depth - 1));
  } else if (op->Verb == 'M' && report.find("cannot create") != std::string_view::npos) {
    const std::size_t slash = op->Name.find_last_of("/\\");
    if (slash != std::string::npos && !IsFolderName(op->Name.substr(0, slash))) {
      Note(out, "the folder " + Quoted(op->Name.substr(0, slash)) +
                    " does not exist: create it first, since prsloom creates no folders");
    }
  }
}

// ----- Warnings -----

bool FirstWarning(char kind, const std::string& name) {
  // The kind's letter and the name form one key, so a file can get one warning of each kind.
  // insert() reports true only for a new key, which means that asking also marks the warning as
  // given.
  return State.WarnedFiles.insert(std::string(1, kind) + name).second;
}

void Warn(const std::string& file, std::uint64_t line, std::uint64_t column,
          std::string_view message, std::string_view hint) {
  Explanation out;
  Where where;
  where.File = file;
  where.Line = line;
  where.Column = column;
  Head(out, where, "warning", message);
  if (!hint.empty()) Note(out, hint);
  Emit(out);
}

}  // namespace

// Must run while the operations and expansions are still under way, since it copies from them what
// ExplainStop needs once they are gone.
void RecordStop(StopKind kind, std::string_view subject) {
  StopRecord& stop = State.Stop;
  stop.Kind = kind;
  stop.Subject.assign(subject);
  stop.Depth = State.NestDepth;
  stop.Operations.clear();
  // The operation refused for its depth stands one place past the limit. It is recorded too,
  // because ExplainNestingTooDeep takes it from the end of the list; State.Operations therefore
  // needs MaxNestDepth + 2 places.
  const int last = kind == StopKind::NestingTooDeep ? MaxNestDepth + 1 : State.NestDepth;
  for (int d = 0; d <= last; ++d) {
    OperationPlace place = State.Operations[static_cast<std::size_t>(d)];
    // The text is copied because the string behind LineNow belongs to the reading operation and
    // ends with it. An entry past NestDepth is not under way, so its pointer is not followed.
    if (d <= State.NestDepth && place.LineNow != nullptr) place.LineText = *place.LineNow;
    place.LineNow = nullptr;
    stop.Operations.push_back(std::move(place));
  }
  RecordExpansions(kind, stop.Scans);
}

void ExplainStop(std::string_view report) {
  Explanation out;
  // A report that is not empty stands for a failure of the system, whose record is rebuilt.
  // Otherwise RecordStop must have run first, and with kind None nothing is written.
  if (!report.empty()) {
    ExplainOsFailure(out, report);
  } else {
    switch (State.Stop.Kind) {
      case StopKind::BadLine:
        ExplainBadLine(out);
        break;
      case StopKind::UndeclaredVar:
      case StopKind::UnterminatedRef:
      case StopKind::RecursiveVar:
        ExplainReference(out);
        break;
      case StopKind::FileNotFound:
        ExplainFileNotFound(out);
        break;
      case StopKind::NestingTooDeep:
        ExplainNestingTooDeep(out);
        break;
      case StopKind::UnknownOption:
        ExplainUnknownOption(out);
        break;
      case StopKind::None:
        break;
    }
  }
  Emit(out);
}

void WarnInvalidCompression(std::string_view arg) {
  Explanation out;
  Head(out, Where{}, "warning",
       Quoted(arg) + " is no compression setting: the level stays " +
           DecimalText(State.CompressLevel));
  Note(out, "the settings are /c0 (none), /c1 (blanks) and /c2 (blanks and line ends)");
  Emit(out);
}

void WarnAboutFile(const std::string& name) {
  const int depth = State.NestDepth;
  // List files get a key of their own below, so a file read both as a list and in another way is
  // looked at again and the test for an empty last entry is not missed.
  const char verb = depth >= 0 ? State.Operations[static_cast<std::size_t>(depth)].Verb : '?';
  // A file is looked at once, however often the run reads it.
  if (!FirstWarning(verb == 'l' ? 'C' : 'c', name)) return;
  std::string bytes;
  if (!PeekWholeFile(name, bytes)) return;
  const std::string_view text = bytes;
  // Has a key of its own, so that a second look at the file does not repeat the warning.
  if (text.substr(0, 3) == Bom && FirstWarning('b', name)) {
    Warn(name, 1, 1, "the file starts with a UTF-8 byte-order mark",
         verb == 'P' ? "the mark goes into the page as it stands: save the file without one"
                     : "the mark becomes part of the first line: save the file without one");
  } else if ((text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") &&
             FirstWarning('u', name)) {
    Warn(name, 1, 1, "the file is UTF-16: prsloom reads bytes",
         "save it as UTF-8, without a byte-order mark");
  }
  // What follows concerns line ends and list entries, while a template is expanded as one text.
  if (verb == 'P') return;
  // Without a Ctrl-Z find gives npos, the largest value, so min picks the size and the whole text
  // is examined.
  const std::size_t end = std::min(text.find(CtrlZ), text.size());
  const std::string_view read = text.substr(0, end);
  if (read.find('\r') != std::string_view::npos && read.find('\n') == std::string_view::npos &&
      FirstWarning('r', name)) {
    Warn(name, 1, 1, "the file has CR line ends but no LF, so it reads as one line",
         "save it with LF or CR LF line ends");
  }
  if (verb == 'l') {
    const std::vector<std::string> lines = SplitLines(read);
    if (!lines.empty() && lines.back().empty() && FirstWarning('e', name)) {
      Warn(name, lines.size(), 1, "the last line is empty: it is a list entry too",
           "the listing runs once more with an empty entry; end the file with a single line end");
    }
  }
}

void WarnAboutCompressedPre(const std::string& page, std::string_view text) {
  std::size_t at = 0;
  // `continue` runs ++at, so the search moves past the "<" just examined. `break` leaves `at` on
  // the "<" of the tag, which PlaceInText needs.
  for (;; ++at) {
    at = text.find('<', at);
    if (at == std::string_view::npos || at + 4 > text.size()) return;
    if (!EqualIgnoringAsciiCase(text.substr(at + 1, 3), "pre")) continue;
    // The byte after the name must end it, so "<present>" is not taken for the tag. A text that
    // stops right after "<pre" counts as one.
    const char after = at + 4 < text.size() ? text[at + 4] : '>';
    if (after == '>' || after == '/' || IsBlank(after) || after == '\r' || after == '\n') break;
  }
  // Asked only once a tag is found, since asking uses up the warning; the empty name makes it one
  // for the whole run.
  if (!FirstWarning('p', std::string())) return;
  Explanation out;
  Where where = page.empty() ? Where{} : PlaceInText(page, text, at);
  const std::string level = "/c" + DecimalText(State.CompressLevel);
  Head(out, where, "warning", level + " squeezes the indentation inside the <pre> of this page");
  Note(out,
       "compression takes the whole page, <pre> included: build pages that show code without " +
           level + "\n  (this warning is given once per run)");
  Emit(out);
}

void WarnAboutName(const std::string& varFile, std::uint64_t line, std::uint64_t column,
                   std::string_view name) {
  if (name.empty()) return;
  const bool front = IsBlank(name.front());
  if (!front && !IsBlank(name.back())) return;
  // The key is the variable file, so only its first such name is reported, however many follow.
  if (!FirstWarning('n', varFile)) return;
  // For a blank at the end the column moves to the name's last byte: "title " at column 1 has 6
  // bytes and gives 1 + 6 - 1 = 6. A name with blanks at both ends is reported for the front one.
  Warn(varFile, line, front ? column : column + name.size() - 1,
       "the name " + Quoted(name) + (front ? " begins" : " ends") + " with a blank",
       "blanks are part of a name: write name=value with nothing around the \"=\"");
}

}  // namespace prsloom
