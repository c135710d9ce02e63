// Explanations on standard error: what ended a run, where, and how to mend
// it, in the form FILE:LINE:COLUMN: error: ... with indented lines of
// context. Worked out only once a run has stopped, from what RunState
// recorded while explanations are on (log/stop_record.h); one family of
// explanation per file, run/explain_*.cpp.
#ifndef PRSLOOM_RUN_EXPLAIN_H_
#define PRSLOOM_RUN_EXPLAIN_H_

#include <string_view>

namespace prsloom {

// Writes the explanation of the stop to standard error; `report` is the
// report of an operating-system failure, empty for an error of the inputs.
void ExplainStop(std::string_view report);

// Warns that the "/c" option `arg` was refused and the level stays as it was.
void WarnInvalidCompression(std::string_view arg);

}  // namespace prsloom

#endif  // PRSLOOM_RUN_EXPLAIN_H_
