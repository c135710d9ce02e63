// Explains operations nested past the limit: the chain that repeats.
#include "text/explanation.h"
#include "text/progress_log.h"
#include "text/run_state.h"
#include "run/explain_parts.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

// `verb` belongs to the operation being started, so the caller passes the entry after the one
// whose place it prints.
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
  // Counting down lets the latest recorded scan of that depth win.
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
    // The started operation's verb tells FieldOfLine which field to look for; '?' serves when no
    // operation lies above `depth`.
    const char next = depth + 1 < ops.size() ? ops[depth + 1].Verb : '?';
    FieldOfLine(next, where.LineText, column, field);
    where.Column = column;
    return where;
  }
  const ScanPlace* scan = ScanAtDepth(static_cast<int>(depth));
  if (scan != nullptr && !scan->Refs.empty()) {
    const Where at = PlaceOfRef(*scan, scan->Refs.back());
    // The reference may stand in a variable's value written in another file; then only the
    // operation's own file name is returned.
    if (at.File == op.Name) return at;
  }
  return where;
}

}  // namespace

void ExplainNestingTooDeep(Explanation& out) {
  const std::vector<OperationPlace>& ops = State.Stop.Operations;
  // The last entry was refused and the one before it asked for it; with fewer than two, ops.size()
  // - 2 below would wrap around.
  if (ops.size() < 2) return;
  const OperationPlace& refused = ops.back();
  // If `from` keeps this value, no earlier entry has the same verb and name, and no chain is
  // shown.
  std::size_t from = ops.size() - 1;
  for (std::size_t i = ops.size() - 1; i-- > 0;) {
    if (ops[i].Verb == refused.Verb && ops[i].Name == refused.Name) {
      from = i;
      break;
    }
  }
  const Where where = StepPlace(ops.size() - 2);
  Head(out, where, "error",
       "operations nest more than " + DecimalText(MaxNestDepth) + " deep: " + Quoted(refused.Name) +
           " is started again while it is still under way");
  Snippet(out, where);
  if (from == ops.size() - 1) return;
  Note(out, "the chain that repeats:");
  std::size_t shown = 0;
  // With operations A, B, C, B the search stops at index 1, so the steps printed are B starting C
  // and C starting B. The refused entry gets no step of its own.
  for (std::size_t i = from; i + 1 < ops.size() && shown < 12; ++i, ++shown) {
    const Where step = StepPlace(i);
    Note(out,
         "  " + Located(step) + ": " + StepWords(ops[i + 1].Verb) + " " + Quoted(ops[i + 1].Name));
  }
  Note(out, "nothing stops such a cycle but this limit: remove the include that closes it");
}

}  // namespace prsloom
