// How explanations on standard error are written: FILE:LINE:COLUMN: error:
// ... with indented notes and the line quoted under a caret; and the places
// they point at, from what RunState recorded. Columns count bytes from 1.
#ifndef PRSLOOM_TEXT_EXPLANATION_H_
#define PRSLOOM_TEXT_EXPLANATION_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/run_state.h"

namespace prsloom {

inline constexpr char CtrlZByte = 26;
inline constexpr std::string_view Bom = "\xEF\xBB\xBF";

// A place in a file that an explanation points at; Line or Column 0 when unknown.
struct Where {
  std::string File;
  std::uint64_t Line = 0;
  std::uint64_t Column = 0;
  std::string LineText;  // the line, as read, for the snippet
  bool HaveLine = false;
};

// The text of one explanation, written out whole by Emit.
struct Explanation {
  std::string Text;
};

// The head line: the place (or "prsloom"), the severity and the message.
void Head(Explanation& out, const Where& where, std::string_view severity,
          std::string_view message);

// An indented line of context under the head.
void Note(Explanation& out, std::string_view text);

// The line of `where` quoted with a caret under its column, as compilers show it.
void Snippet(Explanation& out, const Where& where);

// Writes the explanation to standard error, line by line.
void Emit(const Explanation& out);

// `text` made visible between double quotes.
std::string Quoted(std::string_view text);

// A blank or a tab.
bool IsBlank(char c);

// Line `number` of `file` as the line reader gives it, read again; false
// when the file or the line is not there.
bool LineOfFile(const std::string& file, std::uint64_t number, std::string& line);

// The file of RunState::SourceNames numbered `number`; empty for none.
std::string SourceName(std::uint32_t number);

// Where variable number `var` was defined, in words: "defined in FILE line N (FORM)".
std::string DefinedWhere(std::size_t var);

// The 1-based line and column of byte `offset` of a whole text, and that line.
Where PlaceInText(const std::string& file, std::string_view text, std::size_t offset);

// The operation that the stop recorded at `depth`, or null.
const OperationPlace* OperationAt(int depth);

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_EXPLANATION_H_
