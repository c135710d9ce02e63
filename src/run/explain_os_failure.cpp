// Explains a failure that the operating system reported: what the run was
// doing then, and who asked for it.
#include "run/explain_parts.h"
#include "text/disk_peek.h"
#include "text/explanation.h"
#include "text/progress_log.h"
#include "text/run_state.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

// A page name that starts with a blank came from "~template > page": the
// blanks belong to the names, and the line without them is what was meant.
void BlanksAroundPageSign(Explanation& out, const OperationPlace* asker) {
  Note(out, "the page name starts with a blank, which is part of the name");
  if (asker == nullptr || asker->Line == 0) return;
  const std::string_view line = asker->LineText;
  const std::size_t sep = line.find('>');
  if (line.empty() || line[0] != '~' || sep == std::string_view::npos) return;
  std::string_view templateName = line.substr(1, sep - 1);
  std::string_view pageName = line.substr(sep + 1);
  while (!templateName.empty() && IsBlank(templateName.back())) templateName.remove_suffix(1);
  while (!pageName.empty() && IsBlank(pageName.front())) pageName.remove_prefix(1);
  std::string meant(1, '~');
  meant += templateName;
  meant += '>';
  meant += pageName;
  Note(out, "blanks around \">\" belong to the names: write the line as " + Quoted(meant));
}

}  // namespace

void ExplainOsFailure(Explanation& out, std::string_view report) {
  // The stack has unwound: the places hold names and line numbers, and the
  // lines are read again.
  StopRecord& stop = State.Stop;
  stop.Depth = State.NestDepth;
  stop.Operations.clear();
  stop.Scans.clear();
  for (int d = 0; d <= State.NestDepth && d <= MaxNestDepth; ++d) {
    OperationPlace place = State.Operations[static_cast<std::size_t>(d)];
    place.LineNow = nullptr;
    place.LineText.clear();
    if (place.Line != 0 && !LineOfFile(place.Name, place.Line, place.LineText)) place.Line = 0;
    stop.Operations.push_back(std::move(place));
  }
  const OperationPlace* op = OperationAt(stop.Depth);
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

}  // namespace prsloom
