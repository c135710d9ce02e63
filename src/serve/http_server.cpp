// cpp-httplib parses requests and writes responses; this unit decides who gets
// a thread and for how long, and what the library is trusted with. The
// library's own pool has a fixed number of threads and a read timeout that
// restarts with every byte, so idle, slow and event-stream clients could hold
// all of them. Instead: a thread per connection up to a cap (idle connections
// give way near it), our own socket stream with a deadline and a size limit
// for each request's head, a short idle time between requests, and a cap on
// event streams, which notice a client that has gone. Each head is checked
// before the library reads it (a malformed one gets 400 and a close), and its
// Range header is taken out: the library's range parser recurses once per
// byte and overflows a thread's stack, so ranges are parsed by the handler and
// their bodies written here, part by part.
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
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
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

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// A byte that may be part of a header's name.
bool IsNameByte(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != 0 &&
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// A byte that may be part of a value or the request line: no controls but a
// tab, so no NUL and no CR other than the one before the line's LF.
bool IsTextByte(unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7f); }

bool IsTextLine(std::string_view line) {
  for (char c : line)
    if (!IsTextByte(static_cast<unsigned char>(c))) return false;
  return true;
}

// Method, target and version, one blank apart.
bool IsRequestLine(std::string_view line) {
  size_t first = line.find(' ');
  size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (first == 0 || second == std::string_view::npos || second == first + 1) return false;
  std::string_view version = line.substr(second + 1);
  return IsTextLine(line) && (version == "HTTP/1.1" || version == "HTTP/1.0");
}

// The values of a Content-Length header, all the same digits.
bool SameLengths(std::string_view value, std::string* length) {
  size_t start = 0;
  while (start <= value.size()) {
    size_t comma = std::min(value.find(',', start), value.size());
    std::string_view item = value.substr(start, comma - start);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (item.empty() || item.find_first_not_of("0123456789") != std::string_view::npos)
      return false;
    if (!length->empty() && *length != item) return false;
    *length = std::string(item);
    start = comma + 1;
  }
  return true;
}

// The end of a request's head in `text` from `from` (after its blank line),
// or npos. Lines end in LF, with or without a CR before it.
size_t HeadEnd(std::string_view text, size_t from) {
  for (size_t at = text.find('\n', from); at != std::string_view::npos;
       at = text.find('\n', at + 1)) {
    if (at + 1 < text.size() && text[at + 1] == '\n') return at + 2;
    if (at + 2 < text.size() && text[at + 1] == '\r' && text[at + 2] == '\n') return at + 3;
  }
  return std::string_view::npos;
}

// Checks a request's head and writes it again, without its Range header, for
// the library; `*range` gets the Range header's value. False when the head is
// malformed: a bad request line, a header line without a colon or with a
// blank before it, a folded line, a control byte in a value, no Host in
// HTTP/1.1 or two of them, Content-Length values that differ.
bool CheckHead(std::string_view head, std::string* rewritten, std::string* range) {
  rewritten->clear();
  range->clear();
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < head.size();) {
    size_t end = head.find('\n', start);
    std::string_view line = head.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    if (!line.empty()) lines.push_back(line);
  }
  if (lines.empty() || !IsRequestLine(lines[0])) return false;
  *rewritten = std::string(lines[0]) + "\r\n";
  int hosts = 0;
  std::string length;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return false;
    std::string_view name = line.substr(0, colon);
    for (char c : name)
      if (!IsNameByte(static_cast<unsigned char>(c))) return false;
    std::string_view value = line.substr(colon + 1);
    if (!IsTextLine(value)) return false;
    if (SameIgnoringCase(name, "Host")) ++hosts;
    if (SameIgnoringCase(name, "Content-Length") && !SameLengths(value, &length)) return false;
    if (SameIgnoringCase(name, "Range")) {
      if (!range->empty()) *range += ',';
      *range += value;
      continue;
    }
    *rewritten += line;
    *rewritten += "\r\n";
  }
  *rewritten += "\r\n";
  bool oneOne = lines[0].substr(lines[0].size() - 3) == "1.1";
  return hosts == 1 || (hosts == 0 && !oneOne);
}

enum class HeadResult { Ready, Gone, TooLarge, Malformed };

// A connection's socket as the library reads and writes it. Each request's
// head is read here first, within a deadline and a size limit, and checked;
// the library then reads the checked head, and what follows it.
class LimitedStream : public httplib::Stream {
 public:
  LimitedStream(int fd, const HttpSettings& settings) : fd_(fd), settings_(settings) {}

  // Waits up to the idle time for the next request; true when it has begun.
  // Meanwhile the connection may be closed to make room (Evict).
  bool WaitForRequest() {
    if (at_ < pending_.size()) return true;
    int64_t since = Clock::now().time_since_epoch().count();
    IdleSince.store(since);
    bool ready = WaitFor(fd_, POLLIN, settings_.IdleMs);
    // Whoever clears IdleSince first owns the connection: here, or Evict.
    return IdleSince.compare_exchange_strong(since, 0) && ready;
  }

  HeadResult ReadHead() {
    auto deadline = Clock::now() + std::chrono::milliseconds(settings_.HeadDeadlineMs);
    pending_.erase(0, at_);
    at_ = 0;
    // Blank lines before a request are allowed.
    while (at_ < pending_.size() && (pending_[at_] == '\r' || pending_[at_] == '\n')) ++at_;
    size_t end = std::string::npos;
    size_t scanned = at_;
    for (;;) {
      end = HeadEnd(pending_, std::max(scanned, at_));
      if (end != std::string::npos) break;
      if (pending_.size() - at_ > settings_.MaxHeadBytes) return HeadResult::TooLarge;
      scanned = pending_.size() > at_ + 2 ? pending_.size() - 2 : at_;
      if (!Fill(MillisecondsUntil(deadline))) return HeadResult::Gone;
      while (at_ < pending_.size() && (pending_[at_] == '\r' || pending_[at_] == '\n')) ++at_;
    }
    if (end - at_ > settings_.MaxHeadBytes) return HeadResult::TooLarge;
    std::string_view head(pending_.data() + at_, end - at_);
    at_ = end;
    headAt_ = 0;
    if (!CheckHead(head, &head_, &RangeHeader)) return HeadResult::Malformed;
    return HeadResult::Ready;
  }

  // Answers a head that the library never saw, and ends the connection.
  void Refuse(HeadResult why) {
    std::string_view answer =
        why == HeadResult::TooLarge
            ? "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Type: text/plain\r\n"
              "Content-Length: 32\r\nConnection: close\r\n\r\nRequest Header Fields Too Large\n"
            : "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain\r\n"
              "Content-Length: 12\r\nConnection: close\r\n\r\nBad Request\n";
    write(answer.data(), answer.size());
  }

  std::atomic<int64_t> IdleSince{0};  // when it began to wait for a request; 0: busy
  std::string RangeHeader;            // the request's Range, which the library never sees
  bool CloseAfter = false;            // the request left something unread, or asked to close

  bool is_readable() const override {
    return headAt_ < head_.size() || at_ < pending_.size() ||
           WaitFor(fd_, POLLIN, settings_.WriteTimeoutMs);
  }
  bool is_writable() const override { return WaitFor(fd_, POLLOUT, settings_.WriteTimeoutMs); }

  ssize_t read(char* ptr, size_t size) override {
    if (headAt_ < head_.size()) {
      size_t count = std::min(size, head_.size() - headAt_);
      memcpy(ptr, head_.data() + headAt_, count);
      headAt_ += count;
      return static_cast<ssize_t>(count);
    }
    if (at_ == pending_.size()) {
      pending_.clear();
      at_ = 0;
      if (!Fill(settings_.WriteTimeoutMs)) return -1;
    }
    size_t count = std::min(size, pending_.size() - at_);
    memcpy(ptr, pending_.data() + at_, count);
    at_ += count;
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
  // Reads more of the socket into pending_, waiting up to `ms`.
  bool Fill(int ms) {
    if (!WaitFor(fd_, POLLIN, ms)) return false;
    char buffer[ReadBufferSize];
    for (;;) {
      ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      pending_.append(buffer, static_cast<size_t>(got));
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
  std::string pending_;  // read from the socket, not yet taken from pending_[at_]
  size_t at_ = 0;
  std::string head_;  // the checked head, which the library reads first
  size_t headAt_ = 0;
};

// Waits for a client that ends the connection after a refusal, so that the
// answer is not lost to a reset; bounded in time and bytes.
void LingerAndClose(int fd) {
  ::shutdown(fd, SHUT_WR);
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

// True when the client of `fd` has closed its side or the connection broke.
bool ClientHasGone(int fd) {
  pollfd entry{fd, POLLIN | POLLRDHUP, 0};
  if (poll(&entry, 1, 0) <= 0) return false;
  if (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
  char byte;
  return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// The connection that the current thread serves, for the request handler.
thread_local LimitedStream* CurrentStream = nullptr;
// Set while the accepting thread itself runs a connection that is over the cap.
thread_local bool RefuseConnection = false;

// A thread for each connection, up to the cap. Near it, each new connection
// first closes the connection that has waited longest for a request, so that
// idle clients cannot keep the slots from others.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  ConnectionThreads(int cap, std::function<bool()> evictIdle)
      : cap_(cap), evictIdle_(std::move(evictIdle)) {}

  void enqueue(std::function<void()> fn) override {
    {
      std::unique_lock<std::mutex> hold(lock_);
      if (active_ >= cap_ - std::min(cap_ / 8, EvictionRoom)) {
        hold.unlock();
        bool evicted = evictIdle_();
        hold.lock();
        // The closed connection's thread ends at once: wait for its slot.
        if (evicted)
          idle_.wait_for(hold, std::chrono::milliseconds(200), [this] { return active_ < cap_; });
      }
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
  // How far below the cap idle connections begin to give way.
  static constexpr int EvictionRoom = 64;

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
  std::function<bool()> evictIdle_;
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
    for (const auto& [fd, stream] : open_) ::shutdown(fd, SHUT_RDWR);
  }

  // Closes the connection that has waited longest for its next request;
  // false when none waits.
  bool EvictIdle() {
    std::lock_guard<std::mutex> hold(lock_);
    for (;;) {
      int oldestFd = -1;
      int64_t oldest = 0;
      for (const auto& [fd, stream] : open_) {
        int64_t since = stream->IdleSince.load();
        if (since != 0 && (oldestFd < 0 || since < oldest)) {
          oldestFd = fd;
          oldest = since;
        }
      }
      if (oldestFd < 0) return false;
      // Taken only if it still waits: a request may have begun meanwhile.
      if (open_[oldestFd]->IdleSince.compare_exchange_strong(oldest, 0)) {
        ::shutdown(oldestFd, SHUT_RDWR);
        return true;
      }
    }
  }

 private:
  bool process_and_close_socket(int fd) override {
    if (RefuseConnection) {
      close(fd);
      return false;
    }
    // A response is written in pieces: without this, each waits for the
    // client's delayed acknowledgement.
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    {
      LimitedStream stream(fd, settings_);
      if (!Register(fd, &stream)) {
        close(fd);
        return false;
      }
      CurrentStream = &stream;
      for (int count = 0; count < settings_.MaxRequestsPerConnection; ++count) {
        if (!stream.WaitForRequest()) break;
        HeadResult head = stream.ReadHead();
        if (head != HeadResult::Ready) {
          if (head != HeadResult::Gone) {
            stream.Refuse(head);
            LingerAndClose(fd);
          }
          break;
        }
        bool last = count + 1 == settings_.MaxRequestsPerConnection;
        bool closed = false;
        if (!process_request(stream, last, closed, nullptr) || closed || stream.CloseAfter) break;
      }
      CurrentStream = nullptr;
      Unregister(fd);
    }
    ::shutdown(fd, SHUT_RDWR);
    close(fd);
    return true;
  }

  bool Register(int fd, LimitedStream* stream) {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_) return false;
    open_[fd] = stream;
    return true;
  }
  void Unregister(int fd) {
    std::lock_guard<std::mutex> hold(lock_);
    open_.erase(fd);
  }

  const HttpSettings& settings_;
  std::mutex lock_;
  std::map<int, LimitedStream*> open_;
  bool stopping_ = false;
};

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
  std::unique_ptr<LimitedServer> Server;
  std::thread Listener;
  int Port = 0;
  std::mutex StreamLock;
  std::set<std::shared_ptr<StreamSlot>> Streams;
  int StreamsHeld = 0;  // slots not yet given back
};

namespace {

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

// A body as a list of pieces: text of our own (the frame of a multipart body)
// or a span of the source, which is the answer's text or its open file.
struct BodyPiece {
  std::string Text;
  uint64_t From = 0;
  uint64_t Length = 0;  // for a span of the source
};

struct BodyPlan {
  std::string Source;
  std::shared_ptr<OpenFd> File;
  std::vector<BodyPiece> Pieces;
  uint64_t Size = 0;
};

void AddSpan(BodyPlan* plan, uint64_t from, uint64_t length) {
  BodyPiece piece;
  piece.From = from;
  piece.Length = length;
  plan->Pieces.push_back(std::move(piece));
  plan->Size += length;
}

void AddText(BodyPlan* plan, std::string text) {
  plan->Size += text.size();
  BodyPiece piece;
  piece.Text = std::move(text);
  plan->Pieces.push_back(std::move(piece));
}

std::string ContentRange(const ByteRange& range, uint64_t size) {
  return "bytes " + std::to_string(range.First) + "-" + std::to_string(range.Last) + "/" +
         std::to_string(size);
}

std::string NewBoundary() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char text[40];
  std::snprintf(text, sizeof text, "prsloom-%016llx", static_cast<unsigned long long>(random()));
  return text;
}

// Writes what the plan holds from `offset`, at most `length` bytes; false when
// the file fails or has shrunk (the connection then ends).
bool WritePlanned(const BodyPlan& plan, size_t offset, size_t length, httplib::DataSink& sink) {
  uint64_t start = 0;
  for (const BodyPiece& piece : plan.Pieces) {
    uint64_t size = piece.Text.empty() ? piece.Length : piece.Text.size();
    if (offset >= start + size) {
      start += size;
      continue;
    }
    uint64_t within = offset - start;
    size_t count = static_cast<size_t>(std::min<uint64_t>(size - within, length));
    if (!piece.Text.empty()) return sink.write(piece.Text.data() + within, count);
    if (!plan.File) return sink.write(plan.Source.data() + piece.From + within, count);
    char buffer[65536];
    ssize_t got = pread(plan.File->Fd, buffer, std::min(count, sizeof buffer),
                        static_cast<off_t>(piece.From + within));
    if (got <= 0) return false;
    return sink.write(buffer, static_cast<size_t>(got));
  }
  return false;
}

// Sets the body of `out`: the whole text or file, or, for a 206, its ranges,
// one alone or each in a part of a multipart body, written as it is sent.
void SetBody(httplib::Response& out, HttpResponse& answer) {
  auto plan = std::make_shared<BodyPlan>();
  plan->File = answer.BodyFile;
  uint64_t whole = plan->File ? answer.BodyFileSize : answer.Body.size();
  if (!plan->File) plan->Source = std::move(answer.Body);
  std::string type = answer.ContentType;
  if (answer.Status != 206 || answer.Ranges.empty()) {
    if (!plan->File) {
      out.set_content(plan->Source, type);
      return;
    }
    AddSpan(plan.get(), 0, whole);
  } else if (answer.Ranges.size() == 1) {
    const ByteRange& range = answer.Ranges.front();
    out.set_header("Content-Range", ContentRange(range, whole));
    AddSpan(plan.get(), range.First, range.Last - range.First + 1);
  } else {
    std::string boundary = NewBoundary();
    for (const ByteRange& range : answer.Ranges) {
      AddText(plan.get(), "--" + boundary + "\r\nContent-Type: " + type +
                              "\r\nContent-Range: " + ContentRange(range, whole) + "\r\n\r\n");
      AddSpan(plan.get(), range.First, range.Last - range.First + 1);
      AddText(plan.get(), "\r\n");
    }
    AddText(plan.get(), "--" + boundary + "--\r\n");
    type = "multipart/byteranges; boundary=" + boundary;
  }
  out.set_content_provider(static_cast<size_t>(plan->Size), type,
                           [plan](size_t offset, size_t length, httplib::DataSink& sink) {
                             return WritePlanned(*plan, offset, length, sink);
                           });
}

// Writes the events of one stream as they come, and a comment when it has
// been quiet for a while; ends at once when its client has gone.
bool WriteEvents(HttpService* service, EventCursor* cursor, int fd, httplib::DataSink& sink) {
  auto quietSince = Clock::now();
  auto check = std::chrono::milliseconds(service->Settings.EventCheckMs);
  auto heartbeat = std::chrono::milliseconds(service->Settings.HeartbeatMs);
  for (;;) {
    std::string event;
    if (!service->Feed(cursor, check, &event)) {
      sink.done();
      return true;
    }
    if (!event.empty()) return sink.write(event.data(), event.size());
    if (ClientHasGone(fd)) return false;
    if (Clock::now() - quietSince >= heartbeat) {
      constexpr std::string_view Comment = ": still here\n\n";
      return sink.write(Comment.data(), Comment.size());
    }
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

void SetEventStream(HttpService* service, httplib::Response& out, const HttpResponse& answer) {
  int fd = CurrentStream != nullptr ? CurrentStream->socket() : -1;
  std::shared_ptr<StreamSlot> slot = TakeSlot(service, fd);
  if (!slot) {
    out.status = 503;
    out.set_content("Too many open pages\n", "text/plain");
    return;
  }
  auto cursor = std::make_shared<EventCursor>();
  cursor->Seen = answer.EventsAfter;
  out.set_chunked_content_provider(
      answer.ContentType,
      [service, cursor, fd](size_t, httplib::DataSink& sink) {
        return WriteEvents(service, cursor.get(), fd, sink);
      },
      [service, slot](bool) { GiveBackSlot(service, slot); });
}

// Answers every request before the library routes it.
httplib::Server::HandlerResponse Answer(HttpService* service, const httplib::Request& in,
                                        httplib::Response& out) {
  HttpRequest ours{in.method, in.target, {}, service->Port};
  for (const auto& [name, value] : in.headers) ours.Headers.emplace_back(name, value);
  if (CurrentStream != nullptr) {
    if (EndsTheConnection(in)) CurrentStream->CloseAfter = true;
    if (!CurrentStream->RangeHeader.empty())
      ours.Headers.emplace_back("Range", CurrentStream->RangeHeader);
  }
  // The files are served as they are: the library would otherwise compress
  // them for a client that offers to decode.
  auto& request = const_cast<httplib::Request&>(in);
  request.headers.erase("Accept-Encoding");

  HttpResponse answer = service->Handler(ours);
  for (const auto& [name, value] : answer.Headers) out.set_header(name, value);
  out.status = answer.Status;
  if (answer.EventStream)
    SetEventStream(service, out, answer);
  else if (answer.Status != 304)
    SetBody(out, answer);
  return httplib::Server::HandlerResponse::Handled;
}

// After every answer, the library's own included: one that says the request
// was malformed ends the connection, so that its rest is never read as another.
void CloseAfterRefusal(const httplib::Request&, const httplib::Response& out) {
  bool refused = out.status == 400 || out.status == 413 || out.status == 414 || out.status == 431 ||
                 out.status >= 500;
  if (refused && CurrentStream != nullptr) CurrentStream->CloseAfter = true;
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
  server.new_task_queue = [cap, &server] {
    return new ConnectionThreads(cap, [&server] { return server.EvictIdle(); });
  };
  server.set_logger(CloseAfterRefusal);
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
