#include "serve/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace prsloom {
namespace {

// A service on a free loopback port whose handler answers from a small table;
// each test talks to it over a real socket, with every wait bounded.
class HttpServiceTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    WriteFile("page.html", "<body>" + std::string(100000, 'x') + "</body>");
    HttpSettings settings;
    settings.IdleMs = 500;
    settings.HeadDeadlineMs = 500;
    RequestHandler handler = [](const HttpRequest& request) {
      HttpResponse response;
      response.ContentType = "text/plain";
      if (request.Target == "/events") {
        response.ContentType = "text/event-stream";
        response.EventStream = true;
      } else if (request.Target == "/page") {
        response.ContentType = "text/html";
        response.BodyFile = std::make_shared<OpenFd>(open("page.html", O_RDONLY | O_CLOEXEC));
        response.BodyFileSize = 100013;
        response.Insert = "<s>";
        response.InsertAt = 100006;
      } else {
        response.Body = request.Method + " " + request.Target;
      }
      return response;
    };
    handler_ = handler;
    Start(settings);
  }
  void TearDown() override {
    Stop();
    RunTest::TearDown();
  }

  // Starts the service anew under `settings`, with the same handler and an
  // event feed that waits for events until the service stops.
  void Start(const HttpSettings& settings) {
    Stop();
    stopping_ = false;
    EventFeed feed = [this](EventCursor*, std::chrono::milliseconds wait, std::string*) {
      if (stopping_) return false;
      std::this_thread::sleep_for(std::min(wait, std::chrono::milliseconds(20)));
      return !stopping_.load();
    };
    std::string error;
    bool inUse = false;
    service_ = StartHttpService(settings, handler_, feed, &error, &inUse);
    ASSERT_NE(nullptr, service_) << error;
  }
  void Stop() {
    stopping_ = true;
    if (service_ != nullptr) StopHttpService(service_);
    service_ = nullptr;
  }

  // A new connection to the service, or -1.
  int Connect() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(ServicePort(service_)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }

  // What `fd` gives within `ms` (in all), until `until` has come or the
  // server closed it; `*closed` says whether it did.
  static std::string ReadFor(int fd, int ms, const std::string& until = "",
                             bool* closed = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string got;
    if (closed != nullptr) *closed = false;
    while (until.empty() || got.find(until) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd entry{fd, POLLIN, 0};
      if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[65536];
      const ssize_t count = read(fd, buffer, sizeof buffer);
      if (count <= 0) {
        if (closed != nullptr) *closed = true;
        break;
      }
      got.append(buffer, static_cast<size_t>(count));
    }
    return got;
  }

  // Sends `bytes` on a new connection and reads what comes back until the
  // server closes it (or 5 s pass with nothing).
  std::string Exchange(const std::string& bytes) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(ServicePort(service_)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string got;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
      char buffer[65536];
      pollfd entry{fd, POLLIN, 0};
      while (poll(&entry, 1, 5000) > 0) {
        ssize_t count = read(fd, buffer, sizeof buffer);
        if (count <= 0) break;
        got.append(buffer, static_cast<size_t>(count));
      }
    }
    close(fd);
    return got;
  }

  HttpService* service_ = nullptr;
  RequestHandler handler_;
  std::atomic<bool> stopping_{false};
};

TEST_F(HttpServiceTest, AnswersInTurnAndClosesWhenAsked) {
  std::string got = Exchange(
      "GET /a HTTP/1.1\r\nHost: x\r\n\r\n"
      "HEAD /b HTTP/1.1\r\nHost: x\r\n\r\n"
      "GET /c HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"
      "GET /never HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(0u, got.find("HTTP/1.1 200 OK\r\n"));
  EXPECT_NE(std::string::npos, got.find("Content-Length: 6\r\n\r\nGET /a"));
  EXPECT_NE(std::string::npos, got.find("Content-Length: 7\r\n\r\nHTTP/1.1 200"));  // no HEAD body
  EXPECT_NE(std::string::npos, got.find("\r\n\r\nGET /c"));
  EXPECT_EQ(std::string::npos, got.find("/never"));
}

// A page goes out from its file with the inserted bytes in their place, and
// the length that the head announced.
TEST_F(HttpServiceTest, AFileWithItsInsertIsStreamed) {
  std::string got = Exchange("GET /page HTTP/1.0\r\n\r\n");
  size_t body = got.find("\r\n\r\n");
  ASSERT_NE(std::string::npos, body);
  EXPECT_NE(std::string::npos, got.find("Content-Length: 100016\r\n"));
  EXPECT_EQ("<body>" + std::string(100000, 'x') + "<s></body>", got.substr(body + 4));
}

struct RefusedCase {
  const char* why;
  std::string head;
  const char* status;
};

const RefusedCase RefusedCases[] = {
    {"a folded line", "GET / HTTP/1.1\r\nHost: x\r\nX-A: 1\r\n folded\r\n\r\n", "400"},
    {"a bad request line", "GET\r\nHost: x\r\n\r\n", "400"},
    {"a method the library refuses", "G(T / HTTP/1.1\r\nHost: x\r\n\r\n", "400"},
    {"a head too large", "GET / HTTP/1.1\r\nHost: x\r\nX-A: " + std::string(70000, 'a') + "\r\n\r\n",
     "431"},
};

// A refused head gets one answer and the close: what follows is never read
// as another request.
TEST_F(HttpServiceTest, RefusedHeadsGetOneAnswerAndAClose) {
  for (const RefusedCase& c : RefusedCases) {
    SCOPED_TRACE(c.why);
    std::string got = Exchange(c.head + "GET /after HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(0u, got.find(std::string("HTTP/1.1 ") + c.status));
    EXPECT_EQ(std::string::npos, got.find("/after"));
  }
}

// The limits, each made small here so that a test reaches it in little time;
// every wait below is a bound that only a limit not kept comes near.

TEST_F(HttpServiceTest, AConnectionEndsAfterItsShareOfRequests) {
  HttpSettings settings;
  settings.MaxRequestsPerConnection = 3;
  Start(settings);
  std::string requests;
  for (const char* path : {"/1", "/2", "/3", "/4"}) {
    requests += std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\n\r\n";
  }
  const std::string got = Exchange(requests);
  EXPECT_NE(std::string::npos, got.find("GET /3"));
  EXPECT_EQ(std::string::npos, got.find("GET /4"));
  // The last answer says that the connection ends.
  const std::string last = got.substr(got.rfind("HTTP/1.1 200"));
  EXPECT_NE(std::string::npos, last.find("Connection: close\r\n")) << last;
}

// A client that sends its head a byte at a time is never idle, but its head
// has a deadline all the same.
TEST_F(HttpServiceTest, AHeadSentSlowlyIsCutAtItsDeadline) {
  HttpSettings settings;
  settings.IdleMs = 10000;
  settings.HeadDeadlineMs = 300;
  Start(settings);
  const int fd = Connect();
  ASSERT_GE(fd, 0);
  std::string sent = "GET / HTTP/1.1\r\nX-Slow: ";
  bool closed = false;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100 && !closed; ++i) {  // 5 s at the most
    if (send(fd, sent.data(), sent.size(), MSG_NOSIGNAL) < 0) closed = true;
    sent = "a";
    ReadFor(fd, 50, "", &closed);
  }
  const auto took = std::chrono::steady_clock::now() - start;
  close(fd);
  EXPECT_TRUE(closed) << "the trickle was still read after 5 s";
  EXPECT_LT(took, std::chrono::seconds(4));
}

// Idle connections give way to a new one at the cap: waiting clients cannot
// keep the server from answering.
TEST_F(HttpServiceTest, IdleConnectionsGiveWayAtTheCap) {
  HttpSettings settings;
  settings.MaxConnections = 4;
  settings.IdleMs = 30000;  // so that only the cap closes them
  Start(settings);
  std::vector<int> idle;
  for (int i = 0; i < 10; ++i) {
    idle.push_back(Connect());
    ASSERT_GE(idle.back(), 0);
  }
  // A connection that comes while the others' threads have yet to wait for
  // their first request finds none to close and is closed itself; once they
  // wait, one of them gives way. Within 5 s at the most, the client is answered.
  std::string answer;
  for (int tries = 0; tries < 50 && answer.find("HTTP/1.1 200") != 0; ++tries) {
    if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    answer = Exchange("GET /now HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  }
  EXPECT_EQ(0u, answer.find("HTTP/1.1 200")) << answer;
  // Seen closed by the server: a read that gives the end, within 5 s in all.
  const int want = 10 - settings.MaxConnections + 1;
  int closedCount = 0;
  std::vector<bool> closed(idle.size(), false);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (closedCount < want && std::chrono::steady_clock::now() < end) {
    for (size_t i = 0; i < idle.size(); ++i) {
      bool ended = false;
      if (!closed[i]) ReadFor(idle[i], 10, "", &ended);
      if (ended) {
        closed[i] = true;
        ++closedCount;
      }
    }
  }
  for (const int fd : idle) close(fd);
  EXPECT_GE(closedCount, want) << "more held open than the cap";
}

TEST_F(HttpServiceTest, EventStreamsOverTheCapAreRefusedUntilOneEnds) {
  HttpSettings settings;
  settings.MaxEventStreams = 2;
  settings.EventCheckMs = 50;
  Start(settings);
  const std::string ask = "GET /events HTTP/1.1\r\nHost: x\r\n\r\n";
  std::vector<int> streams;
  for (int i = 0; i < 2; ++i) {
    streams.push_back(Connect());
    ASSERT_GE(streams.back(), 0);
    ASSERT_EQ(static_cast<ssize_t>(ask.size()),
              send(streams.back(), ask.data(), ask.size(), MSG_NOSIGNAL));
    EXPECT_EQ(0u, ReadFor(streams.back(), 5000, "\r\n\r\n").find("HTTP/1.1 200"));
  }
  const std::string refused = Exchange(ask);
  EXPECT_EQ(0u, refused.find("HTTP/1.1 503")) << refused;
  EXPECT_NE(std::string::npos, refused.find("Too many open pages"));
  // A stream whose page has gone gives its place back.
  close(streams[0]);
  const int again = Connect();
  ASSERT_GE(again, 0);
  ASSERT_EQ(static_cast<ssize_t>(ask.size()), send(again, ask.data(), ask.size(), MSG_NOSIGNAL));
  EXPECT_EQ(0u, ReadFor(again, 5000, "\r\n\r\n").find("HTTP/1.1 200"));
  close(again);
  close(streams[1]);
}

}  // namespace
}  // namespace prsloom
