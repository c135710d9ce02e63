// Explains a line of a build script or variable file that is no line form.
#include "text/explanation.h"
#include "text/run_state.h"
#include "run/explain_parts.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

constexpr std::string_view ScriptForms =
    "a build-script line is #script, %file (a lone % clears the variables), ~template>page,\n"
    "  @var=list#script, ;comment, or empty";
constexpr std::string_view VarFileForms =
    "a variable-file line is name=value, name:=value (expanded at once), !name (the file's stem),\n"
    "  %file (an include), ;comment, empty, or $name with lines up to a lone $ (several lines)";

}  // namespace

// Serves both kinds of input: verb 'B' means a build script, anything else a variable file. The
// tests run from the most telling sign to the most general, and the first that fits sets the one
// hint; the accepted forms are noted in every case.
void ExplainBadLine(Explanation& out) {
  const StopRecord& stop = State.Stop;
  const OperationPlace* op = OperationAt(stop.Depth);
  if (op == nullptr) return;
  const bool script = op->Verb == 'B';
  const std::string& line = op->LineText;
  Where where;
  where.File = op->Name;
  where.Line = op->Line;
  where.Column = 1;
  where.LineText = line;
  where.HaveLine = true;
  std::string hint;
  // An empty line gives npos as well, so it ends in the branch for blanks and the later tests may
  // read line[0].
  const std::size_t firstShown = line.find_first_not_of(" \t");
  const bool onlyBlanks = firstShown == std::string::npos;
  if (line.substr(0, 3) == Bom) {
    hint = op->Line == 1 ? "the file starts with a UTF-8 byte-order mark: save it without one"
                         : "the line starts with a byte-order mark: remove it";
  } else if (line.substr(0, 2) == "\xFF\xFE" || line.substr(0, 2) == "\xFE\xFF") {
    hint = "the file is UTF-16: save it as UTF-8, without a byte-order mark";
  } else if (onlyBlanks) {
    hint = "the line holds only blanks: an empty line has no characters at all";
  } else if (IsBlank(line[0])) {
    const char first = line[firstShown];
    // In a script whatever follows the blank is taken for a directive. In a variable file only
    // these four signs open a form of their own; other text is taken for a definition without its
    // "=".
    if (script || first == '$' || first == '!' || first == '%' || first == ';') {
      hint = std::string("the line starts with a ") + (line[0] == '\t' ? "tab" : "blank") + ": " +
             (script ? "directives" : "line forms") + " start in column 1";
    } else {
      hint = "a definition needs an \"=\" between its name and its value";
    }
  } else if (script) {
    const std::size_t later = line.find_first_of("#%~@;");
    // Comment signs of other languages are tried before a directive sign further on: "-- see #2"
    // would otherwise be reported as a "#" out of place.
    if (line.rfind("//", 0) == 0 || line.rfind("--", 0) == 0 || line.rfind("<!--", 0) == 0) {
      hint = "a comment line starts with \";\"";
    } else if (later != std::string::npos) {
      // For "see ~a>b" the sign is at index 4, shown as column 5.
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
      // Builds a corrected line to show: "title: Home" has its colon at 5, one blank after it is
      // skipped, and the result is "title=Home". The error points at the colon, column 6.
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

}  // namespace prsloom
