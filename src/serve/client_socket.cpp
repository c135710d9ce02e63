/*
 * Reads request heads through a buffer that outlives each request, and bounds the waits for
 * reading and writing. WaitForRequest publishes in IdleSince when the wait began, and the atomic
 * exchange in TakeIfIdle settles whether the waiting thread or another one gets the connection.
 * ReadHead then fills Pending until a head is complete, returns a view into it and moves At past
 * it, leaving later bytes in place.
 */
#include "serve/client_socket.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>

#include "serve/http_head.h"

namespace prsloom {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t ReadBufferSize = 4096;

// Never negative, because poll takes a negative timeout as a wait without limit.
int MillisecondsUntil(Clock::time_point when) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::max<long long>(0, left));
}

// Reads more of the socket into Pending, waiting up to `ms`.
bool Fill(ClientSocket* client, int ms) {
  if (!WaitFor(client->Fd, POLLIN, ms)) return false;
  char buffer[ReadBufferSize];
  for (;;) {
    ssize_t got = recv(client->Fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    client->Pending.append(buffer, static_cast<size_t>(got));
    return true;
  }
}

void SkipBlankLines(ClientSocket* client) {
  while (client->At < client->Pending.size() &&
         (client->Pending[client->At] == '\r' || client->Pending[client->At] == '\n'))
    ++client->At;
}

}  // namespace

bool WaitFor(int fd, short events, int ms) {
  pollfd entry{fd, events, 0};
  for (;;) {
    int ready = poll(&entry, 1, ms);
    if (ready < 0 && errno == EINTR) continue;
    // A hangup or an error counts as ready too, so that the recv or send that follows reports it.
    return ready > 0 && (entry.revents & (events | POLLHUP | POLLERR)) != 0;
  }
}

bool WaitForRequest(ClientSocket* client, int idleMs) {
  // Bytes already read would not wake poll, so they count as a request that has begun.
  if (client->At < client->Pending.size()) return true;
  int64_t since = Clock::now().time_since_epoch().count();
  client->IdleSince.store(since);
  bool ready = WaitFor(client->Fd, POLLIN, idleMs);
  // TakeIfIdle comes first so that IdleSince is cleared after a timeout as well. If another thread
  // cleared it, the answer is false even when data came.
  return TakeIfIdle(client, since) && ready;
}

bool TakeIfIdle(ClientSocket* client, int64_t since) {
  // Zero means busy, and exchanging 0 for 0 would succeed, so it is ruled out first.
  return since != 0 && client->IdleSince.compare_exchange_strong(since, 0);
}

HeadResult ReadHead(ClientSocket* client, int deadlineMs, size_t maxBytes, std::string_view* head) {
  auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
  // This invalidates the view that the previous call returned: the caller must have finished with
  // that head.
  client->Pending.erase(0, client->At);
  client->At = 0;
  SkipBlankLines(client);
  size_t end = std::string::npos;
  size_t scanned = client->At;
  for (;;) {
    end = HeadEnd(client->Pending, std::max(scanned, client->At));
    if (end != std::string::npos) break;
    if (client->Pending.size() - client->At > maxBytes) return HeadResult::TooLarge;
    // The last two bytes are searched again, so that an end split between two reads is found: with
    // 4096 bytes pending, the search resumes at 4094.
    scanned = client->Pending.size() > client->At + 2 ? client->Pending.size() - 2 : client->At;
    // One deadline covers the whole head; bytes that trickle in do not extend it.
    if (!Fill(client, MillisecondsUntil(deadline))) return HeadResult::Gone;
    SkipBlankLines(client);
  }
  // A single read may bring both the excess and the end, so the limit is tested again.
  if (end - client->At > maxBytes) return HeadResult::TooLarge;
  *head = std::string_view(client->Pending.data() + client->At, end - client->At);
  client->At = end;
  return HeadResult::Ready;
}

bool SendAll(int fd, std::string_view bytes, int timeoutMs) {
  while (!bytes.empty()) {
    if (!WaitFor(fd, POLLOUT, timeoutMs)) return false;
    // A broken connection gives an error here instead of SIGPIPE, and a full send buffer gives
    // EAGAIN, which goes back to the timed wait.
    ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

void RefuseHead(int fd, HeadResult why, int timeoutMs) {
  std::string_view answer =
      why == HeadResult::TooLarge
          ? "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Type: text/plain\r\n"
            "Content-Length: 32\r\nConnection: close\r\n\r\nRequest Header Fields Too Large\n"
          : "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain\r\n"
            "Content-Length: 12\r\nConnection: close\r\n\r\nBad Request\n";
  if (!SendAll(fd, answer, timeoutMs)) return;
  ::shutdown(fd, SHUT_WR);
  // Input is dropped for up to a second or about 1 MiB, since closing a TCP socket with unread
  // bytes can cause a reset.
  auto deadline = Clock::now() + std::chrono::milliseconds(1000);
  char buffer[ReadBufferSize];
  for (size_t drained = 0; drained < 1024 * 1024;) {
    if (!WaitFor(fd, POLLIN, MillisecondsUntil(deadline))) break;
    ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    drained += static_cast<size_t>(got);
  }
}

bool ClientHasGone(int fd) {
  pollfd entry{fd, POLLIN | POLLRDHUP, 0};
  if (poll(&entry, 1, 0) <= 0) return false;
  if (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
  char byte;
  // Peeking leaves the byte for the next read; a result of 0 is the end of the stream.
  return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace prsloom
