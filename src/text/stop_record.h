// What stopped the run and where, recorded in RunState::Stop while the
// operations and expansions that led there are still under way.
#ifndef PRSLOOM_TEXT_STOP_RECORD_H_
#define PRSLOOM_TEXT_STOP_RECORD_H_

#include <string_view>

#include "text/run_state.h"

namespace prsloom {

// Records the stop of kind `kind` (`subject`: the file, variable or option
// concerned) with the operations and expansions under way.
void RecordStop(StopKind kind, std::string_view subject);

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_STOP_RECORD_H_
