// Explains a reference that failed: an undeclared variable, a "^" without
// its partner, a value that refers to itself.
#include "text/explanation.h"
#include "text/run_state.h"
#include "run/explain_parts.h"
#include "text/disk.h"
#include "text/string_ops.h"
#include "text/visible_text.h"

namespace prsloom {

namespace {

// True for a name with a character other than ASCII letters, digits, "_", "-" and ".", or with a
// digit in front. In "2^3 and 4^2" the carets enclose "3 and 4", which counts as prose, while
// "page-title" does not. An empty name gives false, so the caller tests for it separately.
bool LooksLikeProse(std::string_view name) {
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
  for (std::size_t i = 0; i < State.VarTable.size() && shown < 5; ++i) {
    const std::string reason = NearReason(name, State.VarTable[i].Name);
    if (reason.empty()) continue;
    // The heading waits for the first match, so nothing is printed when no name is near; the same
    // increment counts towards the limit of five.
    if (shown++ == 0) Note(out, "declared names near it:");
    // Variable numbers start at 1, with 0 for none, hence i + 1.
    Note(out, "  " + Quoted(State.VarTable[i].Name) + ", " + DefinedWhere(i + 1) + ": " + reason);
  }
}

}  // namespace

void ExplainReference(Explanation& out) {
  const StopRecord& stop = State.Stop;
  // Both back() calls below need an expansion that holds at least one reference.
  if (stop.Scans.empty() || stop.Scans.back().Refs.empty()) return;
  const ScanPlace& scan = stop.Scans.back();
  const RefPlace& ref = scan.Refs.back();
  const Where where = PlaceOfRef(scan, ref);
  std::string message;
  // The kind of stop is tested before the marker, so a "~" reference that recurses is reported as
  // recursion and not as undeclared.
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
  // The two differ when the reference stands in the value of a variable that was defined in
  // another file.
  if (where.File != scan.ContextFile) {
    Note(out,
         "the log names " + Quoted(scan.ContextFile) + ", the file whose text was being expanded");
  }
  Chain(out, stop.Scans, true, stop.Kind == StopKind::UnterminatedRef);
  if (stop.Kind == StopKind::UnterminatedRef) {
    Note(out, CaretNote);
    // An unpaired "^" encloses no complete name, so there is nothing to compare with the declared
    // variables.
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
    // This catches a file name written directly between the markers, such as ~header.tpl~.
    if (IsRegularFile(stop.Subject))
      Note(out, "a file " + Quoted(stop.Subject) + " exists, but no variable has that name");
  }
  if (stop.Subject.empty() && ref.Marker == '^')
    Note(out, "two \"^\" in a row refer to the variable with the empty name");
  if (ref.Marker == '^' && (stop.Subject.empty() || LooksLikeProse(stop.Subject)))
    Note(out, CaretNote);
  NearVariables(out, stop.Subject);
}

}  // namespace prsloom
