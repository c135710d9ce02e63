// prsloom-md's one stop: an error in the posts, or a failure that a file
// helper of the base returns, unwinds to RunMdProgram, which reports it once.
// The core's FatalStop, which its console throws, is met there too, at the
// one edge where prsloom-md calls into the core.
#ifndef PRSLOOM_MD_MD_STOP_H_
#define PRSLOOM_MD_MD_STOP_H_

#include <string>
#include <utility>

#include "base/status.h"

namespace prsloom {

struct MdStop {
  std::string report;  // the line for standard error
};

// Ends the run with "prsloom-md: " and the failure's message.
[[noreturn]] void StopMd(const Status& failure);

// Goes on when `status` is a success; ends the run as StopMd otherwise.
inline void Must(const Status& status) {
  if (!status.Ok()) StopMd(status);
}

// The value of `result`, or the end of the run as StopMd.
template <class T>
T Must(Result<T>&& result) {
  if (!result.Ok()) StopMd(result.Failure);
  return std::move(result.Value);
}

}  // namespace prsloom

#endif  // PRSLOOM_MD_MD_STOP_H_
