#include "serve/connection_threads.h"

#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace prsloom {
namespace {

// How far below the cap idle connections begin to give way.
constexpr int EvictionRoom = 64;

// Memory that the connections freed is given back to the system at most this often.
constexpr std::chrono::milliseconds TrimEvery(1000);

struct Job {
  ConnectionThreads* Threads;
  int Fd;
};

// Closes the connection that has waited longest for its next request; false
// when none waits. Called with the lock held.
bool EvictIdle(ConnectionThreads* threads) {
  for (;;) {
    ClientSocket* oldest = nullptr;
    int64_t oldestSince = 0;
    for (const auto& [fd, client] : threads->Open) {
      int64_t since = client->IdleSince.load();
      if (since != 0 && (oldest == nullptr || since < oldestSince)) {
        oldest = client;
        oldestSince = since;
      }
    }
    if (oldest == nullptr) return false;
    // Taken only if it still waits: a request may have begun meanwhile.
    if (TakeIfIdle(oldest, oldestSince)) {
      ::shutdown(oldest->Fd, SHUT_RDWR);
      return true;
    }
  }
}

void* RunConnection(void* argument) {
  std::unique_ptr<Job> job(static_cast<Job*>(argument));
  ConnectionThreads* threads = job->Threads;
  // A response is written in pieces: without this, each waits for the
  // client's delayed acknowledgement.
  int yes = 1;
  setsockopt(job->Fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  bool trim = false;
  {
    ClientSocket client;
    client.Fd = job->Fd;
    bool registered = false;
    {
      std::lock_guard<std::mutex> hold(threads->Lock);
      if (!threads->Stopping) {
        threads->Open[client.Fd] = &client;
        registered = true;
      }
    }
    if (registered) threads->Serve(&client);
    std::lock_guard<std::mutex> hold(threads->Lock);
    threads->Open.erase(client.Fd);
    ::shutdown(client.Fd, SHUT_RDWR);
    close(client.Fd);
    --threads->Active;
    auto now = std::chrono::steady_clock::now();
    if (threads->Open.empty() || now - threads->LastTrim >= TrimEvery) {
      threads->LastTrim = now;
      trim = true;
    }
    threads->Ended.notify_all();
  }
  // The buffers of the connections that ended go back to the system, so a
  // burst of clients leaves no memory held after them.
  if (trim) malloc_trim(0);
  return nullptr;
}

}  // namespace

void StartConnection(ConnectionThreads* threads, int fd) {
  std::unique_lock<std::mutex> hold(threads->Lock);
  if (!threads->Stopping &&
      threads->Active >= threads->Cap - std::min(threads->Cap / 8, EvictionRoom)) {
    // The closed connection's thread ends at once: wait a little for its slot.
    if (EvictIdle(threads))
      threads->Ended.wait_for(hold, std::chrono::milliseconds(200),
                              [threads] { return threads->Active < threads->Cap; });
  }
  if (!threads->Stopping && threads->Active < threads->Cap) {
    ++threads->Active;
    auto* job = new Job{threads, fd};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, threads->StackSize);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int error = pthread_create(&thread, &attributes, &RunConnection, job);
    pthread_attr_destroy(&attributes);
    if (error == 0) return;
    delete job;
    --threads->Active;
  }
  // Over the cap (or out of threads): the connection is closed at once.
  close(fd);
}

void EndConnections(ConnectionThreads* threads) {
  std::unique_lock<std::mutex> hold(threads->Lock);
  threads->Stopping = true;
  for (const auto& [fd, client] : threads->Open) ::shutdown(fd, SHUT_RDWR);
  threads->Ended.wait(hold, [threads] { return threads->Active == 0; });
}

}  // namespace prsloom
