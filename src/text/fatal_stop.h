// The one way a run ends early: thrown once the user's output is written,
// caught only by the program entry (and by test and fuzz harnesses).
#ifndef PRSLOOM_TEXT_FATAL_STOP_H_
#define PRSLOOM_TEXT_FATAL_STOP_H_

#include <string>

namespace prsloom {

struct FatalStop {
  std::string report;  // when set, the line for standard error (an operating-system failure)
};

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_FATAL_STOP_H_
