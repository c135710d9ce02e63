/*
 * Checks that a response body made of a file, an inserted text and multipart framing reads back
 * byte for byte. A test fills an HttpResponse, PlanBody lays out what is to be sent, and ReadAll
 * drains the plan through ReadPlanned, which is given an offset with each call. Ranges count
 * positions in the body with the insert already in it, not in the file. The plan's size is fixed
 * before reading, so a file that changes later shows up as a failed read.
 */
#include "serve/body_plan.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace prsloom {
namespace {

// All the bytes of a plan, read `step` bytes at a time; "(failed)" when a read fails.
std::string ReadAll(const BodyPlan& plan, size_t step) {
  std::string body;
  std::vector<char> buffer(step);
  for (uint64_t at = 0; at < plan.Size;) {
    ssize_t got = ReadPlanned(plan, at, buffer.data(), buffer.size());
    // A read may return fewer bytes than asked for, and the loop goes on from there. Zero before
    // plan.Size counts as a failure too, or the loop would not end.
    if (got <= 0) return "(failed)";
    body.append(buffer.data(), static_cast<size_t>(got));
    at += static_cast<uint64_t>(got);
  }
  return body;
}

class BodyTest : public RunTest {
 protected:
  // A response whose body is the file "f" holding "0123456789", with "<s>"
  // put in after `insertAt` bytes.
  HttpResponse FileWithInsert(uint64_t insertAt) {
    WriteFile("f", "0123456789");
    HttpResponse response;
    response.ContentType = "text/html";
    response.BodyFile = std::make_shared<OpenFd>(open("f", O_RDONLY | O_CLOEXEC));
    response.BodyFileSize = 10;
    response.Insert = "<s>";
    response.InsertAt = insertAt;
    return response;
  }
};

struct PlanCase {
  const char* why;
  uint64_t insertAt;
  std::vector<ByteRange> ranges;  // none: the whole body
  std::string want;
};

// With the insert at 4 the body is "0123<s>456789": positions 4 to 6 are "<s>" and the file's "4"
// moves to 7. So 2-8 gives "23<s>45" and 10-12 gives "789".
const PlanCase PlanCases[] = {
    {"the whole file with the insert", 4, {}, "0123<s>456789"},
    {"the insert at the start", 0, {}, "<s>0123456789"},
    {"the insert at the end", 10, {}, "0123456789<s>"},
    {"a range across the insert", 4, {{2, 8}}, "23<s>45"},
    {"a range inside the insert", 4, {{5, 5}}, "s"},
    {"a range after it, counted with it", 4, {{10, 12}}, "789"},
    {"two ranges, each in a part", 4,
     {{0, 1}, {11, 12}},
     "--b\r\nContent-Type: text/html\r\nContent-Range: bytes 0-1/13\r\n\r\n01\r\n"
     "--b\r\nContent-Type: text/html\r\nContent-Range: bytes 11-12/13\r\n\r\n89\r\n--b--\r\n"},
};

TEST_F(BodyTest, PiecesOfFileInsertAndFrame) {
  for (const PlanCase& c : PlanCases) {
    SCOPED_TRACE(c.why);
    HttpResponse response = FileWithInsert(c.insertAt);
    if (!c.ranges.empty()) {
      response.Status = 206;
      response.Ranges = c.ranges;
    }
    EXPECT_EQ(13u, BodySize(response));
    BodyPlan plan = PlanBody(&response, "b");
    EXPECT_EQ(c.want.size(), plan.Size);
    // Steps of 1 and 3 make reads start and end inside the pieces; 4096 asks for more than the
    // plan holds.
    for (size_t step : {size_t{1}, size_t{3}, size_t{4096}}) {
      SCOPED_TRACE(step);
      EXPECT_EQ(c.want, ReadAll(plan, step));
    }
    if (c.ranges.size() == 1) {
      EXPECT_EQ("bytes " + std::to_string(c.ranges[0].First) + "-" +
                    std::to_string(c.ranges[0].Last) + "/13",
                plan.ContentRange);
    }
    EXPECT_EQ(c.ranges.size() > 1 ? "multipart/byteranges; boundary=b" : "text/html",
              plan.ContentType);
  }
}

TEST_F(BodyTest, TextBodiesAndRangesOfThem) {
  HttpResponse response;
  response.Body = "hello, world";
  response.Status = 206;
  response.Ranges = {{7, 11}};
  EXPECT_EQ("world", ReadAll(PlanBody(&response, "b"), 2));
}

// A file that shrinks after it was measured ends the body with a failure,
// never with bytes made up.
TEST_F(BodyTest, AFileThatShrankFails) {
  HttpResponse response = FileWithInsert(4);
  BodyPlan plan = PlanBody(&response, "b");
  ASSERT_EQ(0, truncate("f", 6));
  char buffer[64];
  EXPECT_EQ(7, ReadPlanned(plan, 0, buffer, 7));
  // The first 7 bytes were "0123<s>" and still exist. The rest needs file bytes 4 to 9, of which
  // two are left: the read gives -1, not a short count.
  EXPECT_EQ(-1, ReadPlanned(plan, 7, buffer, sizeof buffer));
}

}  // namespace
}  // namespace prsloom
