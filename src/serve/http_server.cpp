// Boost.Beast reads each request's head and writes each response's head; this
// unit decides who gets a thread and for how long, and what the library is
// trusted with. Each connection runs on a thread of its own up to a cap
// (connection_threads.h), its head read within a deadline and a size limit
// and checked by our stricter rules before Beast parses it (client_socket.h,
// http_head.h); bodies go out a piece at a time from a small buffer
// (body_plan.h), so that no page is ever held whole, and event streams are
// capped and notice a client that has gone.
#include "serve/http_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "base/ascii_text.h"
#include "serve/body_plan.h"
#include "serve/client_socket.h"
#include "serve/connection_threads.h"
#include "serve/http_head.h"

namespace prsloom {

namespace http = boost::beast::http;

// The slot of one event stream, given back once: by the stream when it
// ends, or earlier by a sweep that finds its client gone.
struct StreamSlot {
  int Fd = -1;
  std::atomic<bool> Released{false};
};

struct HttpService {
  HttpSettings Settings;
  RequestHandler Handler;
  EventFeed Feed;
  int ListenFd = -1;
  int WakeFds[2] = {-1, -1};  // a byte written here ends the accepting thread
  int Port = 0;
  std::thread Acceptor;
  ConnectionThreads Threads;
  std::mutex StreamLock;
  std::set<std::shared_ptr<StreamSlot>> Streams;
  int StreamsHeld = 0;  // slots not yet given back
};

namespace {

using Clock = std::chrono::steady_clock;

// The buffer that a body goes out through, on the connection's own stack.
constexpr size_t BodyBufferSize = 32 * 1024;

// What was read of one request: ours, and whether the connection ends after it.
struct ParsedRequest {
  HttpRequest Request;
  bool EndsConnection = false;
};

// Parses a checked head with Beast; false when the library refuses it.
bool ParseHead(const HttpService& service, const std::string& head, const std::string& range,
               ParsedRequest* parsed) {
  http::request_parser<http::empty_body> parser;
  parser.header_limit(static_cast<std::uint32_t>(
      std::min<size_t>(service.Settings.MaxHeadBytes + 1024, UINT32_MAX)));
  // Bodies are never read: the connection is closed after the answer instead.
  parser.skip(true);
  boost::beast::error_code failed;
  parser.put(boost::asio::buffer(head.data(), head.size()), failed);
  if (failed || !parser.is_header_done()) return false;
  const http::request<http::empty_body>& message = parser.get();
  HttpRequest& ours = parsed->Request;
  ours.Method = std::string(message.method_string());
  ours.Target = std::string(message.target());
  ours.LocalPort = service.Port;
  for (const auto& field : message)
    ours.Headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  if (!range.empty()) ours.Headers.emplace_back("Range", range);
  bool body = message.find(http::field::transfer_encoding) != message.end() ||
              (parser.content_length() && *parser.content_length() != 0);
  parsed->EndsConnection = body || !message.keep_alive();
  return true;
}

std::string NewBoundary() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char text[40];
  std::snprintf(text, sizeof text, "prsloom-%016llx", static_cast<unsigned long long>(random()));
  return text;
}

// The head of a response as Beast writes it.
std::string ResponseHead(int status, const HeaderList& headers, bool close) {
  http::response<http::empty_body> head;
  head.version(11);
  head.result(static_cast<unsigned>(status));
  for (const auto& [name, value] : headers) head.insert(name, value);
  head.keep_alive(!close);
  std::ostringstream text;
  text << head.base();
  return text.str();
}

// Sends `head` and then, unless `headOnly`, the body that `plan` describes,
// a buffer at a time, the head in the same buffer as the body's first bytes so
// that a small answer goes out in one packet; false when the client has gone
// or the file failed, which ends the connection.
bool SendAnswer(const HttpService& service, int fd, const std::string& head,
                const BodyPlan& plan, bool headOnly) {
  const int timeout = service.Settings.WriteTimeoutMs;
  char buffer[BodyBufferSize];
  size_t used = 0;
  if (head.size() <= sizeof buffer) {
    memcpy(buffer, head.data(), head.size());
    used = head.size();
  } else if (!SendAll(fd, head, timeout)) {
    return false;
  }
  uint64_t offset = 0;
  const uint64_t size = headOnly ? 0 : plan.Size;
  for (;;) {
    bool failed = false;
    while (offset < size && used < sizeof buffer) {
      size_t want = static_cast<size_t>(std::min<uint64_t>(size - offset, sizeof buffer - used));
      ssize_t got = ReadPlanned(plan, offset, buffer + used, want);
      if (got <= 0) {
        failed = true;
        break;
      }
      used += static_cast<size_t>(got);
      offset += static_cast<uint64_t>(got);
    }
    if (used > 0 && !SendAll(fd, std::string_view(buffer, used), timeout)) return false;
    used = 0;
    if (failed) return false;
    if (offset >= size) return true;
  }
}

void ReleaseSlot(HttpService* service, StreamSlot* slot) {
  if (!slot->Released.exchange(true)) --service->StreamsHeld;
}

// Takes a slot for a stream on `fd`; at the cap, first gives back the slots
// of streams whose clients have gone, which their threads notice a little later.
std::shared_ptr<StreamSlot> TakeSlot(HttpService* service, int fd) {
  std::lock_guard<std::mutex> hold(service->StreamLock);
  if (service->StreamsHeld >= service->Settings.MaxEventStreams) {
    for (const auto& slot : service->Streams)
      if (!slot->Released && ClientHasGone(slot->Fd)) ReleaseSlot(service, slot.get());
    if (service->StreamsHeld >= service->Settings.MaxEventStreams) return nullptr;
  }
  auto slot = std::make_shared<StreamSlot>();
  slot->Fd = fd;
  service->Streams.insert(slot);
  ++service->StreamsHeld;
  return slot;
}

void GiveBackSlot(HttpService* service, const std::shared_ptr<StreamSlot>& slot) {
  std::lock_guard<std::mutex> hold(service->StreamLock);
  ReleaseSlot(service, slot.get());
  service->Streams.erase(slot);
}

bool SendChunk(const HttpService& service, int fd, std::string_view bytes) {
  std::string chunk =
      boost::beast::buffers_to_string(http::make_chunk(boost::asio::buffer(bytes.data(), bytes.size())));
  return SendAll(fd, chunk, service.Settings.WriteTimeoutMs);
}

// Writes the events of one stream as they come, and a comment when it has
// been quiet for a while, until the service stops or the client goes.
void SendEvents(HttpService* service, int fd, uint64_t after) {
  EventCursor cursor;
  cursor.Seen = after;
  auto quietSince = Clock::now();
  auto check = std::chrono::milliseconds(service->Settings.EventCheckMs);
  auto heartbeat = std::chrono::milliseconds(service->Settings.HeartbeatMs);
  for (;;) {
    std::string event;
    if (!service->Feed(&cursor, check, &event)) {
      SendAll(fd, boost::beast::buffers_to_string(http::make_chunk_last()),
              service->Settings.WriteTimeoutMs);
      return;
    }
    if (!event.empty()) {
      if (!SendChunk(*service, fd, event)) return;
      quietSince = Clock::now();
      continue;
    }
    if (ClientHasGone(fd)) return;
    if (Clock::now() - quietSince >= heartbeat) {
      if (!SendChunk(*service, fd, ": still here\n\n")) return;
      quietSince = Clock::now();
    }
  }
}

// Answers one request; false when the connection must end after it.
bool Respond(HttpService* service, int fd, ParsedRequest& parsed) {
  HttpResponse answer = service->Handler(parsed.Request);
  const bool head = parsed.Request.Method == "HEAD";
  bool close = parsed.EndsConnection;
  HeaderList headers;
  if (answer.EventStream) {
    std::shared_ptr<StreamSlot> slot = TakeSlot(service, fd);
    if (!slot) {
      headers = {{"Content-Type", "text/plain"}, {"Content-Length", "20"}};
      std::string refusal = ResponseHead(503, headers, true);
      if (!head) refusal += "Too many open pages\n";
      SendAll(fd, refusal, service->Settings.WriteTimeoutMs);
      return false;
    }
    headers = answer.Headers;
    headers.emplace_back("Content-Type", answer.ContentType);
    headers.emplace_back("Transfer-Encoding", "chunked");
    bool sent = SendAll(fd, ResponseHead(answer.Status, headers, false),
                        service->Settings.WriteTimeoutMs);
    if (sent && !head) SendEvents(service, fd, answer.EventsAfter);
    GiveBackSlot(service, slot);
    return sent && head && !close;
  }
  // An answer that says the request was wrong, or that the server cannot
  // serve it, ends the connection, so that its rest is never read as another.
  if (answer.Status == 400 || answer.Status >= 500) close = true;
  if (answer.Status == 304) {
    headers = answer.Headers;
    return SendAll(fd, ResponseHead(304, headers, close), service->Settings.WriteTimeoutMs) &&
           !close;
  }
  BodyPlan plan = PlanBody(&answer, answer.Ranges.size() > 1 ? NewBoundary() : std::string());
  headers = answer.Headers;
  if (!plan.ContentType.empty()) headers.emplace_back("Content-Type", plan.ContentType);
  if (!plan.ContentRange.empty()) headers.emplace_back("Content-Range", plan.ContentRange);
  headers.emplace_back("Content-Length", std::to_string(plan.Size));
  return SendAnswer(*service, fd, ResponseHead(answer.Status, headers, close), plan, head) && !close;
}

// Runs one connection: its requests in turn, until it ends, idles too long,
// sends a head that is refused, or has had its share of requests.
void ServeConnection(HttpService* service, ClientSocket* client) {
  const HttpSettings& settings = service->Settings;
  for (int count = 0; count < settings.MaxRequestsPerConnection; ++count) {
    if (!WaitForRequest(client, settings.IdleMs)) return;
    std::string_view head;
    HeadResult got = ReadHead(client, settings.HeadDeadlineMs, settings.MaxHeadBytes, &head);
    std::string checked;
    std::string range;
    ParsedRequest parsed;
    if (got == HeadResult::Ready &&
        (!CheckHead(head, &checked, &range) || !ParseHead(*service, checked, range, &parsed)))
      got = HeadResult::Malformed;
    if (got != HeadResult::Ready) {
      if (got != HeadResult::Gone) RefuseHead(client->Fd, got, settings.WriteTimeoutMs);
      return;
    }
    if (count + 1 == settings.MaxRequestsPerConnection) parsed.EndsConnection = true;
    if (!Respond(service, client->Fd, parsed)) return;
  }
}

void AcceptConnections(HttpService* service) {
  pollfd entries[2] = {{service->ListenFd, POLLIN, 0}, {service->WakeFds[0], POLLIN, 0}};
  for (;;) {
    int ready = poll(entries, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (entries[1].revents & POLLIN) != 0) return;
    if ((entries[0].revents & POLLIN) == 0) continue;
    int fd = accept4(service->ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // Out of descriptors: wait a little rather than spin.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    StartConnection(&service->Threads, fd);
  }
}

// A listening socket with room for many connections at once; `*error` says
// why there is none.
int OpenListener(const HttpSettings& settings, int* port, std::string* error, bool* inUse) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  std::string service = std::to_string(settings.Port);
  int status = getaddrinfo(settings.Address.c_str(), service.c_str(), &hints, &found);
  if (status != 0) {
    *error = "cannot use the address " + settings.Address + ": " + gai_strerror(status);
    return -1;
  }
  int fd = -1;
  int lastError = 0;
  for (addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
    fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(fd, at->ai_addr, at->ai_addrlen) != 0 || listen(fd, 1024) != 0) {
      lastError = errno;
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) {
    *inUse = lastError == EADDRINUSE;
    *error = strerror(lastError);
    return -1;
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
  *port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                      : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  return fd;
}

}  // namespace

HttpService* StartHttpService(const HttpSettings& settings, RequestHandler handler, EventFeed feed,
                              std::string* error, bool* inUse) {
  *inUse = false;
  auto service = std::make_unique<HttpService>();
  service->Settings = settings;
  service->Handler = std::move(handler);
  service->Feed = std::move(feed);
  service->ListenFd = OpenListener(service->Settings, &service->Port, error, inUse);
  if (service->ListenFd < 0) return nullptr;
  if (pipe2(service->WakeFds, O_CLOEXEC) != 0) {
    *error = strerror(errno);
    close(service->ListenFd);
    return nullptr;
  }
  HttpService* raw = service.get();
  raw->Threads.Cap = settings.MaxConnections;
  raw->Threads.Serve = [raw](ClientSocket* client) { ServeConnection(raw, client); };
  raw->Acceptor = std::thread([raw] { AcceptConnections(raw); });
  return service.release();
}

int ServicePort(const HttpService* service) { return service->Port; }

void StopHttpService(HttpService* service) {
  char byte = 1;
  while (write(service->WakeFds[1], &byte, 1) < 0 && errno == EINTR) {
  }
  service->Acceptor.join();
  close(service->ListenFd);
  EndConnections(&service->Threads);
  close(service->WakeFds[0]);
  close(service->WakeFds[1]);
  delete service;
}

}  // namespace prsloom
