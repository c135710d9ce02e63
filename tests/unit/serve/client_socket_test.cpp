#include "serve/client_socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "test_support.h"

namespace prsloom {
namespace {

// A connection whose client end the test writes to.
class ClientSocketTest : public testing::Test {
 protected:
  void SetUp() override {
    int ends[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends));
    client_.Fd = ends[0];
    peer_ = ends[1];
  }
  void TearDown() override {
    close(client_.Fd);
    if (peer_ >= 0) close(peer_);
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(peer_, bytes.data(), bytes.size()));
  }

  ClientSocket client_;
  int peer_ = -1;
};

// Requests sent together are taken one head at a time, blank lines between
// them skipped, and nothing after a head is lost.
TEST_F(ClientSocketTest, HeadsSentTogetherAreTakenInTurn) {
  Send("\r\nGET /a HTTP/1.1\r\nHost: x\r\n\r\n\r\nGET /b HTTP/1.1\nHost: x\n\nGET");
  std::string_view head;
  ASSERT_TRUE(WaitForRequest(&client_, 1000));
  ASSERT_EQ(HeadResult::Ready, ReadHead(&client_, 1000, 1024, &head));
  EXPECT_EQ("GET /a HTTP/1.1\r\nHost: x\r\n\r\n", head);
  ASSERT_TRUE(WaitForRequest(&client_, 1000));
  ASSERT_EQ(HeadResult::Ready, ReadHead(&client_, 1000, 1024, &head));
  EXPECT_EQ("GET /b HTTP/1.1\nHost: x\n\n", head);
  // The rest of a head arrives later.
  Send(" /c HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_EQ(HeadResult::Ready, ReadHead(&client_, 1000, 1024, &head));
  EXPECT_EQ("GET /c HTTP/1.1\r\nHost: x\r\n\r\n", head);
}

TEST_F(ClientSocketTest, LimitsOfAHead) {
  std::string_view head;
  Send("GET / HTTP/1.1\r\nX-Pad: " + std::string(2000, 'a') + "\r\n");
  EXPECT_EQ(HeadResult::TooLarge, ReadHead(&client_, 1000, 1024, &head));
  // A head that never ends is given up at its deadline.
  client_.Pending.clear();
  client_.At = 0;
  Send("GET / HTTP/1.1\r\n");
  EXPECT_EQ(HeadResult::Gone, ReadHead(&client_, 50, 1024, &head));
}

TEST_F(ClientSocketTest, AnIdleConnectionIsTakenOnce) {
  // Nothing comes: the wait ends, and the connection is no longer idle.
  EXPECT_FALSE(WaitForRequest(&client_, 10));
  EXPECT_EQ(0, client_.IdleSince.load());
  client_.IdleSince.store(42);
  EXPECT_TRUE(TakeIfIdle(&client_, 42));
  EXPECT_FALSE(TakeIfIdle(&client_, 42));
  EXPECT_FALSE(ClientHasGone(client_.Fd));
  close(peer_);
  peer_ = -1;
  EXPECT_TRUE(ClientHasGone(client_.Fd));
}

}  // namespace
}  // namespace prsloom
