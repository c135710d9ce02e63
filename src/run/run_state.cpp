#include "run/run_state.h"

namespace prsloom {

RunState State;

void ResetRunState() { State = RunState{}; }

}  // namespace prsloom
