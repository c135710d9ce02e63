/*
 * Holds the process-wide state and resets it between runs.
 */
#include "text/run_state.h"

#include "text/kept_inputs.h"

namespace prsloom {

RunState State;

namespace {
// Kept outside RunState, so a reset cannot bring back an earlier number.
std::uint64_t varNumbering = 1;
}  // namespace

std::uint64_t VarNumbering() { return varNumbering; }

void RenumberVars() { ++varNumbering; }

void ResetRunState() {
  State = RunState{};
  RenumberVars();
  ForgetAllKept();
}

}  // namespace prsloom
