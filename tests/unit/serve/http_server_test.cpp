#include "serve/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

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
      if (request.Target == "/page") {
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
    EventFeed feed = [](EventCursor*, std::chrono::milliseconds, std::string*) { return false; };
    std::string error;
    bool inUse = false;
    service_ = StartHttpService(settings, handler, feed, &error, &inUse);
    ASSERT_NE(nullptr, service_) << error;
  }
  void TearDown() override {
    if (service_ != nullptr) StopHttpService(service_);
    RunTest::TearDown();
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

}  // namespace
}  // namespace prsloom
