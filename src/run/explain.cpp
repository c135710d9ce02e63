/*
 * Chooses who explains a stop. A report that is not empty goes first, whatever kind is recorded;
 * otherwise the recorded kind decides. The chosen routine fills one Explanation, which is emitted
 * once at the end.
 */
#include "run/explain.h"

#include "text/explanation.h"
#include "text/run_state.h"
#include "run/explain_parts.h"

namespace prsloom {

void ExplainStop(std::string_view report) {
  Explanation out;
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
      // Adds nothing to `out` when no kind was recorded.
      case StopKind::None:
        break;
    }
  }
  Emit(out);
}

}  // namespace prsloom
