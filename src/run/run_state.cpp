/*
 * Defines the run's one shared State; a reset replaces it whole, so NestDepth is -1 again.
 */
#include "run/run_state.h"

#include "text/kept_inputs.h"

namespace prsloom {

RunState State;

void ResetRunState() {
  State = RunState{};
  RenumberVars();
  ForgetAllKept();
}

}  // namespace prsloom
