/*
 * Turns SIGINT and SIGTERM into a pipe byte that wakes a waiting loop and an atomic that keeps the
 * first signal's number.
 */
#include "site_watch/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "site_watch/child_process.h"

namespace prsloom {

namespace {

int wakePipe[2] = {-1, -1};
std::atomic<int> firstSignal{0};
std::atomic<int> signalCount{0};
bool endAtSecond = false;

void OnStopSignal(int signal) {
  StopChildren();
  // fetch_add gives the count before this signal: 1 at the second, so a second SIGINT exits with
  // 130 (128+2).
  if (signalCount.fetch_add(1) >= 1 && endAtSecond) _exit(128 + signal);
  int none = 0;
  firstSignal.compare_exchange_strong(none, signal);
  char byte = 1;
  [[maybe_unused]] ssize_t ignored = write(wakePipe[1], &byte, 1);
}

}  // namespace

bool InstallStopSignals(bool secondEndsAtOnce) {
  endAtSecond = secondEndsAtOnce;
  // Made before the handlers that write to it; non-blocking, so a full pipe cannot stall one.
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

int StopWakeFd() { return wakePipe[0]; }

int StopSignal() { return firstSignal.load(); }

}  // namespace prsloom
