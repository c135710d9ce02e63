// The state of the site as the open pages see it: which build is the latest,
// and whether it failed and why. The build loop publishes; the event streams
// of the open pages wait on it.
#ifndef PRSLOOM_SERVE_LIVE_STATE_H_
#define PRSLOOM_SERVE_LIVE_STATE_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "serve/http_server.h"

namespace prsloom {

struct LiveState {
  std::mutex Lock;
  std::condition_variable Changed;
  uint64_t Version = 1;  // one more with every build
  bool Failed = false;
  std::string Report;  // the failed build's error line and explanation
  bool Stopping = false;
};

// Records a finished build and wakes every stream.
void PublishBuild(LiveState* live, bool ok, const std::string& report);

// Makes every stream end.
void StopLive(LiveState* live);

uint64_t CurrentVersion(LiveState* live);

// The event that a stream at `cursor` is due, waiting up to `wait` for one:
// "reload" after a good build, "failed" with the report after a failed one
// (also at once for a stream that opens while the site is failed). Returns
// false when stopping; `*event` is empty when the time ran out.
bool NextEvent(LiveState* live, EventCursor* cursor, std::chrono::milliseconds wait,
               std::string* event);

// The text of a Server-Sent Event: one "data:" line per line of `data`.
std::string EventText(const std::string& name, const std::string& data);

}  // namespace prsloom

#endif  // PRSLOOM_SERVE_LIVE_STATE_H_
