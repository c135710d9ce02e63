// One client's connection as the server reads and writes it: each wait has a
// deadline, each request's head a size limit, and what was read past a head
// stays for the next request.
#ifndef PRSLOOM_SERVE_CLIENT_SOCKET_H_
#define PRSLOOM_SERVE_CLIENT_SOCKET_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace prsloom {

struct ClientSocket {
  int Fd = -1;
  std::string Pending;  // read from the socket, not yet taken from Pending[At]
  size_t At = 0;
  std::atomic<int64_t> IdleSince{0};  // when it began to wait for a request; 0: busy
};

enum class HeadResult { Ready, Gone, TooLarge, Malformed };

// Waits for `events` on `fd` for up to `ms`; true when they came.
bool WaitFor(int fd, short events, int ms);

// Waits up to `idleMs` for the next request; true when it has begun.
// Meanwhile another thread may take the connection to close it (TakeIfIdle).
bool WaitForRequest(ClientSocket* client, int idleMs);

// Takes a connection that still waits for a request: true once, for whoever
// clears IdleSince first (the waiting thread, or one that closes it).
bool TakeIfIdle(ClientSocket* client, int64_t since);

// Reads the next request's head, blank lines before it skipped, within
// `deadlineMs` and `maxBytes`: Ready with `*head` set, or why not.
HeadResult ReadHead(ClientSocket* client, int deadlineMs, size_t maxBytes, std::string_view* head);

// Sends all of `bytes`, waiting up to `timeoutMs` each time the client reads
// nothing; false when it has gone or is too slow.
bool SendAll(int fd, std::string_view bytes, int timeoutMs);

// Answers a head that was refused (431 or 400) and ends the connection, waiting
// a little for the client to end it, so that the answer is not lost to a reset.
void RefuseHead(int fd, HeadResult why, int timeoutMs);

// True when the client of `fd` has closed its side or the connection broke.
bool ClientHasGone(int fd);

}  // namespace prsloom

#endif  // PRSLOOM_SERVE_CLIENT_SOCKET_H_
