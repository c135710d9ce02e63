/*
 * Passes build results to waiting event streams through one LiveState, guarded by its Lock.
 * Publishing raises Version and wakes the waiters. Each stream compares its own cursor with
 * Version, so builds that finish between two waits merge into one event about the latest.
 */
#include "serve/live_state.h"

namespace prsloom {

void PublishBuild(LiveState* live, bool ok, const std::string& report) {
  {
    std::lock_guard<std::mutex> hold(live->Lock);
    ++live->Version;
    live->Failed = !ok;
    live->Report = ok ? std::string() : report;
  }
  live->Changed.notify_all();
}

void StopLive(LiveState* live) {
  {
    std::lock_guard<std::mutex> hold(live->Lock);
    live->Stopping = true;
  }
  live->Changed.notify_all();
}

uint64_t CurrentVersion(LiveState* live) {
  std::lock_guard<std::mutex> hold(live->Lock);
  return live->Version;
}

bool NextEvent(LiveState* live, EventCursor* cursor, std::chrono::milliseconds wait,
               std::string* event) {
  event->clear();
  std::unique_lock<std::mutex> hold(live->Lock);
  auto due = [&] {
    return live->Stopping || cursor->Seen < live->Version || (!cursor->Greeted && live->Failed);
  };
  live->Changed.wait_for(hold, wait, due);
  if (live->Stopping) return false;
  bool greeting = !cursor->Greeted;
  cursor->Greeted = true;
  // A timeout returns true with the event still empty. With Seen equal to Version, only a stream's
  // first call can pass, and only while the site is failed.
  if (cursor->Seen >= live->Version && !(greeting && live->Failed)) return true;
  cursor->Seen = live->Version;
  *event = live->Failed ? EventText("failed", live->Report)
                        : EventText("reload", std::to_string(live->Version));
  return true;
}

std::string EventText(const std::string& name, const std::string& data) {
  std::string text = "event: " + name + "\n";
  size_t start = 0;
  for (;;) {
    // "a\nb" becomes two data lines. Empty data still yields one, without which a browser would
    // not dispatch the event.
    size_t end = data.find('\n', start);
    std::string line = data.substr(start, end == std::string::npos ? end : end - start);
    // A lone CR would end the line for the browser too.
    for (char& c : line)
      if (c == '\r') c = ' ';
    text += "data: " + line + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return text + "\n";
}

}  // namespace prsloom
