// Explanations on standard error: what ended a run, where, and how to mend
// it, in the form FILE:LINE:COLUMN: error: ... with indented lines of
// context; and warnings about the silent traps of a file. Worked out only
// once a run has stopped, from what RunState recorded while explanations are
// on. Columns count bytes from 1.
#ifndef PRSLOOM_RUN_EXPLAIN_H_
#define PRSLOOM_RUN_EXPLAIN_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "run/run_state.h"

namespace prsloom {

// Records what stops the run and where, while the operations and expansions
// that led there are still under way.
void RecordStop(StopKind kind, std::string_view subject);

// Writes the explanation of the stop to standard error; `report` is the
// report of an operating-system failure, empty for an error of the inputs.
void ExplainStop(std::string_view report);

// Warns that the "/c" option `arg` was refused and the level stays as it was.
void WarnInvalidCompression(std::string_view arg);

// Warns, once per file, about what the file `name` that the operation at the
// current depth has just opened starts or ends with.
void WarnAboutFile(const std::string& name);

// Warns, once per file, about a definition name that begins or ends with a
// blank; the name starts at `line` and `column` of `varFile`.
void WarnAboutName(const std::string& varFile, std::uint64_t line, std::uint64_t column,
                   std::string_view name);

// Warns, once per run, that compression squeezes the indentation inside the
// <pre> of the page `page` (empty: standard output), whose text is `text`.
void WarnAboutCompressedPre(const std::string& page, std::string_view text);

// `text` with the bytes that do not show made visible: a byte-order mark as
// <BOM>, a tab as <TAB>, a CR as <CR>, a NUL as <NUL>, other control bytes
// and bytes that are no UTF-8 as <0xNN>, and blanks at either end as <SP>.
std::string VisibleText(std::string_view text);

// The number of single-byte edits (insert, delete, replace) that turn `a`
// into `b`, with ASCII letters compared without regard to case; at most
// `limit` + 1, which stands for "more than limit".
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit);

}  // namespace prsloom

#endif  // PRSLOOM_RUN_EXPLAIN_H_
