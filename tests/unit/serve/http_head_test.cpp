/*
 * Checks the treatment of request heads as plain text, without a socket. A table of whole heads
 * says which ones CheckHead accepts; the other tests look at the head and the range text that it
 * writes, and at where HeadEnd finds the end of a head.
 */
#include "serve/http_head.h"

#include <string>

#include "test_support.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

struct HeadCase {
  const char* why;
  // A std::string and not a C string, so that the case with a NUL, written with the s suffix,
  // keeps the bytes after it.
  std::string head;
  bool ok;
};

const HeadCase HeadCases[] = {
    {"a plain request", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", true},
    {"LF alone ends lines", "GET / HTTP/1.1\nHost: a\n\n", true},
    {"HTTP/1.0 needs no Host", "GET / HTTP/1.0\r\n\r\n", true},
    {"equal lengths twice", "GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 2, 2\r\n\r\n", true},
    {"HTTP/1.1 without Host", "GET / HTTP/1.1\r\n\r\n", false},
    {"two Hosts", "GET / HTTP/1.1\r\nHost: a\r\nhost: a\r\n\r\n", false},
    {"no colon", "GET / HTTP/1.1\r\nHost: a\r\nNoColon\r\n\r\n", false},
    {"a blank before the colon", "GET / HTTP/1.1\r\nHost: a\r\nX-A : 1\r\n\r\n", false},
    {"a folded line", "GET / HTTP/1.1\r\nHost: a\r\nX-A: 1\r\n folded\r\n\r\n", false},
    {"a folded line with a colon", "GET / HTTP/1.1\r\nHost: a\r\nX-A: 1\r\n\tB: 2\r\n\r\n", false},
    {"NUL in a value", "GET / HTTP/1.1\r\nHost: a\r\nX-A: a\0b\r\n\r\n"s, false},
    {"a bare CR in a value", "GET / HTTP/1.1\r\nHost: a\r\nX-A: a\rb\r\n\r\n", false},
    {"lengths that differ", "GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\nContent-Length: 5\r\n\r\n", false},
    {"no version", "GET /\r\nHost: a\r\n\r\n", false},
    {"another protocol", "GET / HTTP/2.0\r\nHost: a\r\n\r\n", false},
    {"two blanks", "GET  / HTTP/1.1\r\nHost: a\r\n\r\n", false},
    {"no line end at all", "]", false},
    {"a last line without its end", "GET / HTTP/1.0\r\nX-A: 1", true},
};

TEST(CheckHead, Cases) {
  for (const HeadCase& c : HeadCases) {
    SCOPED_TRACE(c.why);
    std::string rewritten, range;
    EXPECT_EQ(c.ok, CheckHead(c.head, &rewritten, &range));
  }
}

TEST(CheckHead, RangesAreTakenOutAndLinesEndInCrLf) {
  std::string rewritten, range;
  ASSERT_TRUE(CheckHead("GET / HTTP/1.1\nRange: bytes=0-1\nHost: a\nrange: 5-6\n\n", &rewritten,
                        &range));
  EXPECT_EQ("GET / HTTP/1.1\r\nHost: a\r\n\r\n", rewritten);
  // The value of each Range line, whatever the case of its name, keeps the blank after its colon,
  // and a comma joins them: " bytes=0-1" and " 5-6" give " bytes=0-1, 5-6".
  EXPECT_EQ(" bytes=0-1, 5-6", range);
}

TEST(HeadEnd, AfterTheBlankLineInEitherForm) {
  // The result is the offset just past the blank line: the request line has 14 bytes, so two CRLFs
  // end at 18 and two LFs at 16.
  EXPECT_EQ(18u, HeadEnd("GET / HTTP/1.1\r\n\r\nGET", 0));
  EXPECT_EQ(16u, HeadEnd("GET / HTTP/1.1\n\nGET", 0));
  // The end of a header line is not the end of the head; npos says that the blank line has yet to
  // come.
  EXPECT_EQ(std::string::npos, HeadEnd("GET / HTTP/1.1\r\nHost: a\r\n", 0));
}

}  // namespace
}  // namespace prsloom
