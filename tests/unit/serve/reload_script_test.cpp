#include "serve/reload_script.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "test_support.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

struct InjectCase {
  const char* why;
  std::string page;
  std::string want;  // with @ for the script
};

const InjectCase InjectCases[] = {
    {"before the body's end", "<body>x</body></html>", "<body>x@</body></html>"},
    {"the last of several, any case", "</body><BODY></Body >", "</body><BODY>@</Body >"},
    {"at the end when there is none", "<p>x", "<p>x@"},
    {"an empty page", "", "@"},
    {"bytes of every kind stay", "\r\n\0\x1a\xff</body>"s, "\r\n\0\x1a\xff@</body>"s},
    {"a tag cut short at the end is none", "<p>x</bod", "<p>x</bod@"},
    {"near the start of a long page", "</body>" + std::string(40, 'x'), "@</body>" + std::string(40, 'x')},
    {"a later one cut short", "a</body>b</bo", "a@</body>b</bo"},
};

TEST(WithReloadScript, Cases) {
  for (const InjectCase& c : InjectCases) {
    SCOPED_TRACE(c.why);
    std::string want = c.want;
    want.replace(want.find('@'), 1, ReloadScript(3));
    EXPECT_EQ(want, WithReloadScript(c.page, 3));
  }
}

// A page on disk gets the script at the same place, read backwards a block
// at a time, whatever the block's size: a tag across two blocks is found.
TEST_F(RunTest, FindScriptPlaceAgreesWithThePageInMemory) {
  for (const InjectCase& c : InjectCases) {
    SCOPED_TRACE(c.why);
    WriteFile("page.html", c.page);
    const int fd = open("page.html", O_RDONLY | O_CLOEXEC);
    ASSERT_LE(0, fd);
    for (size_t block : {size_t{1}, size_t{2}, size_t{5}, size_t{6}, size_t{7}, size_t{16384}}) {
      SCOPED_TRACE(block);
      uint64_t at = 99;
      EXPECT_TRUE(FindScriptPlace(fd, c.page.size(), &at, block));
      EXPECT_EQ(c.want.find('@'), at);
    }
    close(fd);
  }
}

}  // namespace
}  // namespace prsloom
