// Who gets a thread, and for how long: each connection runs on a thread of
// its own, up to a cap. Near the cap, a new connection first closes the one
// that has waited longest for its next request, so that idle clients cannot
// keep the slots from others; over it, the connection is closed at once.
#ifndef PRSLOOM_SERVE_CONNECTION_THREADS_H_
#define PRSLOOM_SERVE_CONNECTION_THREADS_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>

#include "serve/client_socket.h"

namespace prsloom {

struct ConnectionThreads {
  int Cap = 2048;
  size_t StackSize = 1024 * 1024;
  std::function<void(ClientSocket*)> Serve;  // runs one connection to its end

  std::mutex Lock;
  std::condition_variable Ended;
  std::map<int, ClientSocket*> Open;  // by descriptor
  int Active = 0;
  bool Stopping = false;
  std::chrono::steady_clock::time_point LastTrim;
};

// Serves the new connection `fd` on a thread of its own, which closes it at
// the end; over the cap, or once stopping, closes it at once.
void StartConnection(ConnectionThreads* threads, int fd);

// Shuts down every open connection and waits until their threads have ended.
void EndConnections(ConnectionThreads* threads);

}  // namespace prsloom

#endif  // PRSLOOM_SERVE_CONNECTION_THREADS_H_
