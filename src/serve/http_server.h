// What prsloom-serve needs of HTTP: a request and a response as plain data, and
// a service that answers requests on a socket with a handler. The one unit that
// includes the HTTP library; the rest of the program sees only these types.
#ifndef PRSLOOM_SERVE_HTTP_SERVER_H_
#define PRSLOOM_SERVE_HTTP_SERVER_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "serve/byte_ranges.h"

namespace prsloom {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string Method;
  std::string Target;  // as sent: the path and query, still percent-encoded
  HeaderList Headers;
  int LocalPort = 0;  // the port that the request came in on
};

// The value of the first header named `name` (ASCII case ignored), or "".
// Defined with the handler (site_handler.cpp), which needs no HTTP library.
std::string HeaderValue(const HttpRequest& request, std::string_view name);

// An open file descriptor, closed with the last owner. Defined with the
// handler (site_handler.cpp).
struct OpenFd {
  int Fd = -1;
  explicit OpenFd(int fd) : Fd(fd) {}
  OpenFd(const OpenFd&) = delete;
  OpenFd& operator=(const OpenFd&) = delete;
  ~OpenFd();
};

struct HttpResponse {
  int Status = 200;
  std::string ContentType;
  HeaderList Headers;
  std::string Body;                  // the body, unless BodyFile is set
  std::shared_ptr<OpenFd> BodyFile;  // when set: the body is this file's first BodyFileSize
  uint64_t BodyFileSize = 0;         // bytes, read a piece at a time as it is sent, with
  std::string Insert;                // these bytes put in after the first InsertAt bytes
  uint64_t InsertAt = 0;             // (the reload script of a page)
  std::vector<ByteRange> Ranges;     // with Status 206: the parts of the body sent, in order,
                                     // apart and not touching; two or more make a multipart body
  bool EventStream = false;          // a stream of Server-Sent Events from the EventFeed
  uint64_t EventsAfter = 0;          // the stream starts after this build
};

// The length of the body of `response`, the inserted bytes included.
uint64_t BodySize(const HttpResponse& response);

// Where one event stream stands: the last build it reported.
struct EventCursor {
  uint64_t Seen = 0;
  bool Greeted = false;
};

// Waits up to `wait` for the next event of a stream; returns false once the
// service stops. An empty `*event`: nothing happened.
using EventFeed =
    std::function<bool(EventCursor* cursor, std::chrono::milliseconds wait, std::string* event)>;
using RequestHandler = std::function<HttpResponse(const HttpRequest&)>;

struct HttpSettings {
  std::string Address = "127.0.0.1";
  int Port = 0;                     // 0: any free port
  int MaxConnections = 2048;        // open at once; near it, idle ones are closed first,
                                    // and more are closed at once
  int MaxEventStreams = 1536;       // event streams at once; more get 503
  int EventCheckMs = 1000;          // how often a quiet stream looks whether its client has gone
  int HeartbeatMs = 10000;          // a quiet stream writes a comment this often
  int IdleMs = 2000;                // a connection waiting for a request is closed after this
  int HeadDeadlineMs = 2000;        // a request's line and headers must arrive within this
  size_t MaxHeadBytes = 64 * 1024;  // ... and be no longer than this
  int WriteTimeoutMs = 5000;        // a client that reads nothing for this long is dropped
  int MaxRequestsPerConnection = 1000;
};

struct HttpService;

// Binds the address and port and starts answering on threads of its own.
// Returns nullptr and sets `*error` when the socket cannot be had; `*inUse`
// says the port was taken.
HttpService* StartHttpService(const HttpSettings& settings, RequestHandler handler, EventFeed feed,
                              std::string* error, bool* inUse);

// The port that the service listens on.
int ServicePort(const HttpService* service);

// Stops accepting, closes every connection, waits for the threads, frees.
// The event feed must already return false.
void StopHttpService(HttpService* service);

}  // namespace prsloom

#endif  // PRSLOOM_SERVE_HTTP_SERVER_H_
