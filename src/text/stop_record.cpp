#include "text/stop_record.h"

#include <algorithm>
#include <vector>

#include "text/progress_log.h"
#include "text/scan_stack.h"

namespace prsloom {

namespace {

// The expansions under way, outermost first, each with the references it
// was following (the innermost one, for `kind` UnterminatedRef, stands on
// its unpaired "^").
void RecordExpansions(StopKind kind, std::vector<ScanPlace>& places) {
  places.clear();
  bool innermost = true;
  for (const Scan* scan = State.InnermostScan; scan != nullptr; scan = scan->Outer) {
    ScanPlace place;
    place.ContextFile = scan->ContextFile;
    place.Depth = scan->Depth;
    if (!scan->Stack.empty()) place.Text.assign(scan->Stack.front().Text);
    for (std::size_t i = 0; i < scan->Stack.size(); ++i) {
      const ScanFrame& frame = scan->Stack[i];
      RefPlace ref;
      ref.Var = frame.Var == NoVar ? 0 : frame.Var + 1;
      const bool top = i + 1 == scan->Stack.size();
      if (innermost && top && kind == StopKind::UnterminatedRef) {
        // The scan stands on the "^" that has no partner.
        ref.Offset = frame.Next;
      } else {
        // The reference that this frame follows ends just before Next; its
        // name holds no marker of its own kind, so it opens at the one before.
        if (frame.Next == 0) continue;
        ref.Marker = frame.Text[frame.Next - 1];
        if (ref.Marker != '^' && ref.Marker != '~') continue;
        const std::size_t open =
            frame.Next < 2 ? std::string_view::npos : frame.Text.rfind(ref.Marker, frame.Next - 2);
        if (open == std::string_view::npos) continue;
        ref.Offset = open;
        ref.Name.assign(frame.Text.substr(open + 1, frame.Next - open - 2));
      }
      place.Refs.push_back(std::move(ref));
    }
    places.push_back(std::move(place));
    innermost = false;
  }
  std::reverse(places.begin(), places.end());
}

}  // namespace

void RecordStop(StopKind kind, std::string_view subject) {
  StopRecord& stop = State.Stop;
  stop.Kind = kind;
  stop.Subject.assign(subject);
  stop.Depth = State.NestDepth;
  stop.Operations.clear();
  const int last = kind == StopKind::NestingTooDeep ? MaxNestDepth + 1 : State.NestDepth;
  for (int d = 0; d <= last; ++d) {
    OperationPlace place = State.Operations[static_cast<std::size_t>(d)];
    if (d <= State.NestDepth && place.LineNow != nullptr) place.LineText = *place.LineNow;
    place.LineNow = nullptr;
    stop.Operations.push_back(std::move(place));
  }
  RecordExpansions(kind, stop.Scans);
}

}  // namespace prsloom
