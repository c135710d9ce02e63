// cpp-httplib parses requests and writes responses; this unit decides who gets
// a thread and for how long. The library's own pool has a fixed number of
// threads and a read timeout that restarts with every byte, so idle, slow and
// event-stream clients could hold all of them. Instead: a thread per
// connection up to a cap (the rest closed at once), our own socket stream
// with a deadline and a size limit for each request's head, a short idle
// time between requests, and a cap on event streams.
#include "serve/http_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace prsloom {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t ReadBufferSize = 4096;
constexpr size_t ThreadStackSize = 1024 * 1024;

int MillisecondsUntil(Clock::time_point when) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::max<long long>(0, left));
}

// Waits for `events` on `fd` for up to `ms`; true when they came.
bool WaitFor(int fd, short events, int ms) {
  pollfd entry{fd, events, 0};
  for (;;) {
    int ready = poll(&entry, 1, ms);
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0 && (entry.revents & (events | POLLHUP | POLLERR)) != 0;
  }
}

// A connection's socket as the library reads and writes it. While a request's
// head is read, reads end at the head's deadline or after MaxHeadBytes.
class LimitedStream : public httplib::Stream {
 public:
  LimitedStream(int fd, const HttpSettings& settings) : fd_(fd), settings_(settings) {}

  // Waits up to the idle time for the next request; true when it has begun.
  bool WaitForRequest() {
    if (start_ < end_) return true;
    return WaitFor(fd_, POLLIN, settings_.IdleMs);
  }

  void StartHead() {
    inHead_ = true;
    headBytes_ = 0;
    headDeadline_ = Clock::now() + std::chrono::milliseconds(settings_.HeadDeadlineMs);
  }
  void EndHead() { inHead_ = false; }
  bool CloseAfter = false;  // the request left something unread, or asked to close

  bool is_readable() const override { return start_ < end_ || WaitFor(fd_, POLLIN, ReadWaitMs()); }
  bool is_writable() const override { return WaitFor(fd_, POLLOUT, settings_.WriteTimeoutMs); }

  ssize_t read(char* ptr, size_t size) override {
    if (inHead_) {
      if (headBytes_ >= settings_.MaxHeadBytes) return -1;
      size = std::min(size, settings_.MaxHeadBytes - headBytes_);
    }
    if (start_ == end_ && !Fill()) return -1;
    size_t count = std::min(size, end_ - start_);
    memcpy(ptr, buffer_ + start_, count);
    start_ += count;
    if (inHead_) headBytes_ += count;
    return static_cast<ssize_t>(count);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!WaitFor(fd_, POLLOUT, settings_.WriteTimeoutMs)) return -1;
    for (;;) {
      ssize_t sent = send(fd_, ptr, size, MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      return sent;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      Describe(address, &ip, &port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      Describe(address, &ip, &port);
  }
  int socket() const override { return fd_; }

 private:
  int ReadWaitMs() const {
    return inHead_ ? MillisecondsUntil(headDeadline_) : settings_.WriteTimeoutMs;
  }

  bool Fill() {
    if (!WaitFor(fd_, POLLIN, ReadWaitMs())) return false;
    for (;;) {
      ssize_t got = recv(fd_, buffer_, sizeof buffer_, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      start_ = 0;
      end_ = static_cast<size_t>(got);
      return true;
    }
  }

  static void Describe(const sockaddr_storage& address, std::string* ip, int* port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
      const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
      inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
      *port = ntohs(v4->sin_port);
    } else if (address.ss_family == AF_INET6) {
      const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
      inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
      *port = ntohs(v6->sin6_port);
    }
    *ip = text;
  }

  int fd_;
  const HttpSettings& settings_;
  char buffer_[ReadBufferSize];
  size_t start_ = 0;
  size_t end_ = 0;
  bool inHead_ = false;
  size_t headBytes_ = 0;
  Clock::time_point headDeadline_;
};

// The connection that the current thread serves, for the request handler.
thread_local LimitedStream* CurrentStream = nullptr;
// Set while the accepting thread itself runs a connection that is over the cap.
thread_local bool RefuseConnection = false;

// A thread for each connection, up to the cap.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(int cap) : cap_(cap) {}

  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (active_ < cap_) {
        ++active_;
        auto* job = new Job{this, std::move(fn)};
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, ThreadStackSize);
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        int error = pthread_create(&thread, &attributes, &ConnectionThreads::Run, job);
        pthread_attr_destroy(&attributes);
        if (error == 0) return;
        fn = std::move(job->Fn);
        delete job;
        --active_;
      }
    }
    // Over the cap (or out of threads): the connection is closed at once.
    RefuseConnection = true;
    fn();
    RefuseConnection = false;
  }

  void shutdown() override {
    std::unique_lock<std::mutex> hold(lock_);
    idle_.wait(hold, [this] { return active_ == 0; });
  }

 private:
  struct Job {
    ConnectionThreads* Queue;
    std::function<void()> Fn;
  };

  static void* Run(void* argument) {
    std::unique_ptr<Job> job(static_cast<Job*>(argument));
    job->Fn();
    ConnectionThreads* queue = job->Queue;
    job.reset();
    std::lock_guard<std::mutex> hold(queue->lock_);
    --queue->active_;
    queue->idle_.notify_all();
    return nullptr;
  }

  int cap_;
  int active_ = 0;
  std::mutex lock_;
  std::condition_variable idle_;
};

}  // namespace

// httplib's server with our connection loop in place of its own.
class LimitedServer : public httplib::Server {
 public:
  explicit LimitedServer(const HttpSettings& settings) : settings_(settings) {}

  void SetListener(int fd) { svr_sock_ = fd; }

  // Shuts down every open connection, so that their threads end.
  void DropConnections() {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
    for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
  }

 private:
  bool process_and_close_socket(int fd) override {
    if (RefuseConnection || !Register(fd)) {
      close(fd);
      return false;
    }
    // A response is written in pieces: without this, each waits for the
    // client's delayed acknowledgement.
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    {
      LimitedStream stream(fd, settings_);
      CurrentStream = &stream;
      for (int count = 0; count < settings_.MaxRequestsPerConnection; ++count) {
        if (!stream.WaitForRequest()) break;
        stream.StartHead();
        bool last = count + 1 == settings_.MaxRequestsPerConnection;
        bool closed = false;
        if (!process_request(stream, last, closed, nullptr) || closed || stream.CloseAfter) break;
      }
      CurrentStream = nullptr;
    }
    Unregister(fd);
    ::shutdown(fd, SHUT_RDWR);
    close(fd);
    return true;
  }

  bool Register(int fd) {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_) return false;
    open_.insert(fd);
    return true;
  }
  void Unregister(int fd) {
    std::lock_guard<std::mutex> hold(lock_);
    open_.erase(fd);
  }

  const HttpSettings& settings_;
  std::mutex lock_;
  std::set<int> open_;
  bool stopping_ = false;
};

struct HttpService {
  HttpSettings Settings;
  RequestHandler Handler;
  EventFeed Feed;
  std::unique_ptr<LimitedServer> Server;
  std::thread Listener;
  int Port = 0;
  std::atomic<int> EventStreams{0};
};

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A request that could carry a body, or that asks to close: the connection is
// closed after the answer, since bodies are never read.
bool EndsTheConnection(const httplib::Request& request) {
  if (request.has_header("Content-Length") && request.get_header_value("Content-Length") != "0")
    return true;
  if (request.has_header("Transfer-Encoding")) return true;
  if (SameIgnoringCase(request.get_header_value("Connection"), "close")) return true;
  return request.version == "HTTP/1.0" &&
         !SameIgnoringCase(request.get_header_value("Connection"), "keep-alive");
}

void SetFileBody(httplib::Response& out, const HttpResponse& answer) {
  int fd = open(answer.BodyFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info;
  if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
    close(fd);
    fd = -1;
  }
  if (fd < 0) {
    out.status = 404;
    out.set_content("Not Found\n", "text/plain");
    return;
  }
  auto file = std::make_shared<int>(fd);
  out.set_content_provider(
      static_cast<size_t>(answer.BodyFileSize), answer.ContentType,
      [file](size_t offset, size_t length, httplib::DataSink& sink) {
        char buffer[65536];
        ssize_t got =
            pread(*file, buffer, std::min(length, sizeof buffer), static_cast<off_t>(offset));
        if (got <= 0) return false;  // the file shrank or failed: the connection ends
        return sink.write(buffer, static_cast<size_t>(got));
      },
      [file](bool) { close(*file); });
}

void SetEventStream(HttpService* service, httplib::Response& out, const HttpResponse& answer) {
  if (service->EventStreams.fetch_add(1) >= service->Settings.MaxEventStreams) {
    service->EventStreams.fetch_sub(1);
    out.status = 503;
    out.set_content("Too many open pages\n", "text/plain");
    return;
  }
  auto cursor = std::make_shared<EventCursor>();
  cursor->Seen = answer.EventsAfter;
  out.set_chunked_content_provider(
      answer.ContentType,
      [service, cursor](size_t, httplib::DataSink& sink) {
        std::string event;
        if (!service->Feed(cursor.get(), &event)) {
          sink.done();
          return true;
        }
        if (event.empty()) event = ": still here\n\n";
        return sink.write(event.data(), event.size());
      },
      [service](bool) { service->EventStreams.fetch_sub(1); });
}

// Answers every request before the library routes it.
httplib::Server::HandlerResponse Answer(HttpService* service, const httplib::Request& in,
                                        httplib::Response& out) {
  if (CurrentStream != nullptr) {
    CurrentStream->EndHead();
    if (EndsTheConnection(in)) CurrentStream->CloseAfter = true;
  }
  // The files are served as they are: the library would otherwise compress
  // them for a client that offers to decode, and slice error pages by a Range.
  auto& request = const_cast<httplib::Request&>(in);
  request.headers.erase("Accept-Encoding");

  HttpRequest ours{in.method, in.target, {}};
  for (const auto& [name, value] : in.headers) ours.Headers.emplace_back(name, value);
  HttpResponse answer = service->Handler(ours);
  for (const auto& [name, value] : answer.Headers) out.set_header(name, value);
  // Left at -1, the library picks 200, or 206 when it applies a Range.
  if (answer.Status != 200) {
    out.status = answer.Status;
    request.ranges.clear();
  }
  if (answer.EventStream) {
    request.ranges.clear();
    SetEventStream(service, out, answer);
  } else if (!answer.BodyFile.empty()) {
    SetFileBody(out, answer);
  } else if (answer.Status != 304) {
    out.set_content(answer.Body, answer.ContentType);
  }
  return httplib::Server::HandlerResponse::Handled;
}

// A listening socket with room for many connections at once (the library's
// own backlog is 5); `*error` says why there is none.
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
  int fd = OpenListener(service->Settings, &service->Port, error, inUse);
  if (fd < 0) return nullptr;
  service->Server = std::make_unique<LimitedServer>(service->Settings);
  LimitedServer& server = *service->Server;
  int cap = settings.MaxConnections;
  server.new_task_queue = [cap] { return new ConnectionThreads(cap); };
  // The Keep-Alive header that the library writes says what the loop does.
  server.set_keep_alive_timeout(std::max(1, settings.IdleMs / 1000));
  server.set_keep_alive_max_count(static_cast<size_t>(settings.MaxRequestsPerConnection));
  server.set_payload_max_length(0);
  HttpService* raw = service.get();
  server.set_pre_routing_handler(
      [raw](const httplib::Request& in, httplib::Response& out) { return Answer(raw, in, out); });
  server.SetListener(fd);
  service->Listener = std::thread([raw] { raw->Server->listen_after_bind(); });
  // stop() does nothing before the listening thread runs: wait for it.
  for (int tries = 0; tries < 5000 && !server.is_running(); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return service.release();
}

int ServicePort(const HttpService* service) { return service->Port; }

void StopHttpService(HttpService* service) {
  service->Server->DropConnections();
  service->Server->stop();
  service->Listener.join();
  delete service;
}

}  // namespace prsloom
