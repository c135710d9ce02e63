/*
 * Looks for traps in input files, definition names and finished page text, and emits an
 * explanation headed "warning" for what it finds. Repeats are held back by one set shared through
 * State, whose keys join a kind character to a file name, so each kind is reported at most once
 * per name. The file checks depend on the verb of the operation at the current depth: the
 * byte-order checks come first, and those on line ends and list entries follow only where they
 * apply.
 */
#include "text/file_warnings.h"

#include <algorithm>
#include <vector>

#include "text/disk_peek.h"
#include "text/explanation.h"
#include "text/line_reader.h"
#include "text/run_state.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

// Asking also records the key, so callers test this last, once the trap has been found; asked
// earlier, it would use up the one warning without giving it.
bool FirstWarning(char kind, const std::string& name) {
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

void WarnAboutFile(const std::string& name) {
  const int depth = State.NestDepth;
  const char verb = depth >= 0 ? State.Operations[static_cast<std::size_t>(depth)].Verb : '?';
  // A file is looked at once, however often the run reads it.
  if (!FirstWarning(verb == 'l' ? 'C' : 'c', name)) return;
  std::string bytes;
  if (!PeekWholeFile(name, bytes)) return;
  const std::string_view text = bytes;
  if (text.substr(0, 3) == Bom && FirstWarning('b', name)) {
    Warn(name, 1, 1, "the file starts with a UTF-8 byte-order mark",
         verb == 'P' ? "the mark goes into the page as it stands: save the file without one"
                     : "the mark becomes part of the first line: save the file without one");
  } else if ((text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") &&
             FirstWarning('u', name)) {
    Warn(name, 1, 1, "the file is UTF-16: prsloom reads bytes",
         "save it as UTF-8, without a byte-order mark");
  }
  if (verb == 'P') return;
  // Without a Ctrl-Z, find gives npos and min turns that into the whole size.
  const std::size_t end = std::min(text.find(CtrlZByte), text.size());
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

void WarnAboutCompressedPre(const std::string& page, std::string_view text, std::size_t linesBefore,
                            std::size_t columnBefore) {
  std::size_t at = 0;
  for (;; ++at) {
    at = text.find('<', at);
    if (at == std::string_view::npos || at + 4 > text.size()) return;
    if (!EqualIgnoringAsciiCase(text.substr(at + 1, 3), "pre")) continue;
    // The byte after the name tells a tag from a longer word such as "<prefix"; a piece that ends
    // right after "<pre" counts as a tag.
    const char after = at + 4 < text.size() ? text[at + 4] : '>';
    if (after == '>' || after == '/' || IsBlank(after) || after == '\r' || after == '\n') break;
  }
  if (!FirstWarning('p', std::string())) return;
  Explanation out;
  Where where = page.empty() ? Where{} : PlaceInText(page, text, at);
  if (!page.empty()) {
    if (where.Line == 1) where.Column += columnBefore;
    where.Line += linesBefore;
  }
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
  if (!FirstWarning('n', varFile)) return;
  // A trailing blank is pointed at itself: a 3-byte name starting at column 5 gives column 7.
  Warn(varFile, line, front ? column : column + name.size() - 1,
       "the name " + Quoted(name) + (front ? " begins" : " ends") + " with a blank",
       "blanks are part of a name: write name=value with nothing around the \"=\"");
}

}  // namespace prsloom
