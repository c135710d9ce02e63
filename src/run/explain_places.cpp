// Places of references: in the text of a file, in the value of a variable,
// and the chain of references that led to a stop.
#include "text/explanation.h"
#include "text/run_state.h"
#include "run/explain_parts.h"
#include "text/string_ops.h"
#include "text/visible_text.h"
#include "vars/var_table.h"

namespace prsloom {

namespace {

// Where byte `offset` of a scan's own text stands in its context file.
Where PlaceInScanText(const ScanPlace& scan, std::size_t offset) {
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
    if (at != std::string::npos) where.Column = at + offset + 1;
  }
  return where;
}

// Where byte `offset` of the value of variable number `var` was written.
Where PlaceInValue(std::size_t var, std::size_t offset) {
  Where where;
  if (var == 0 || var > State.VarTable.size()) return where;
  const VarEntry& entry = State.VarTable[var - 1];
  where.File = SourceName(entry.OriginFile);
  std::string held;
  const std::string_view value = PeekValueBytes(entry, held);
  switch (entry.OriginForm) {
    case '$': {
      // Each line of the value was followed by CR LF; the value starts on the next line.
      Where inValue = PlaceInText(where.File, value, offset);
      inValue.Line += entry.OriginLine;
      return inValue;
    }
    case '=':
    case 'l':
      where.Line = entry.OriginLine;
      where.Column = entry.OriginColumn + offset;
      where.HaveLine = LineOfFile(where.File, where.Line, where.LineText);
      return where;
    default:
      where.Line = entry.OriginLine;
      where.HaveLine = LineOfFile(where.File, where.Line, where.LineText);
      return where;
  }
}

}  // namespace

Where PlaceOfRef(const ScanPlace& scan, const RefPlace& ref) {
  return ref.Var == 0 ? PlaceInScanText(scan, ref.Offset) : PlaceInValue(ref.Var, ref.Offset);
}

std::string Located(const Where& where) {
  std::string text = VisibleText(where.File);
  if (where.Line == 0) return text;
  text += ':';
  text += DecimalText(where.Line);
  if (where.Column == 0) return text;
  text += ':';
  text += DecimalText(where.Column);
  return text;
}

std::string RefText(const RefPlace& ref) {
  std::string text(1, ref.Marker);
  text += VisibleText(ref.Name);
  text += ref.Marker;
  return text;
}

void Chain(Explanation& out, const std::vector<ScanPlace>& scans, bool lastFailed, bool unpaired) {
  std::size_t total = 0;
  for (const ScanPlace& scan : scans) total += scan.Refs.size();
  if (total < 2 && scans.size() < 2) return;
  Note(out, "how the run got there:");
  for (std::size_t s = 0; s < scans.size(); ++s) {
    const ScanPlace& scan = scans[s];
    for (std::size_t r = 0; r < scan.Refs.size(); ++r) {
      const RefPlace& ref = scan.Refs[r];
      const bool last = s + 1 == scans.size() && r + 1 == scan.Refs.size();
      std::string step = "  " + Located(PlaceOfRef(scan, ref)) + ": " +
                         (last && unpaired ? std::string("^") : RefText(ref));
      if (r + 1 < scan.Refs.size()) {
        const std::size_t next = scan.Refs[r + 1].Var;
        step += " takes the value of " + Quoted(ref.Name) + ", " + DefinedWhere(next);
      } else if (s + 1 < scans.size()) {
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

}  // namespace prsloom
