/*
 * Checks the cache of answers about external links, and how a link is turned into the address that
 * is fetched. The cache tests write with WriteLinkCache and read back with ReadLinkCache, or put
 * lines into the file by hand to see which are refused. The caller passes the current time to the
 * writer, so ages can be tested without waiting. The address tests need a build with libcurl but
 * fetch nothing.
 */
#include "site/link_cache.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "site/external_links.h"
#include "base/file_write.h"

namespace prsloom {
namespace {

// A fresh folder of its own for each test.
class LinkCacheTest : public testing::Test {
 protected:
  // Only the folder is made here; the file at name_ does not exist until a test writes it.
  void SetUp() override {
    std::string pattern = testing::TempDir() + "link_cache.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    folder_ = pattern;
    name_ = folder_ + "/links";
  }
  void TearDown() override { ASSERT_EQ(0, system(("rm -rf '" + folder_ + "'").c_str())); }
  std::string folder_, name_;
};

TEST_F(LinkCacheTest, AnswersComeBackAsWritten) {
  // An entry is the time of the answer, then whether the link is alive, its status and the reason.
  // The time must come back as it was, 1000 here, and not as the time of writing.
  std::map<std::string, CachedAnswer> cache;
  cache["https://a.example/x"] = {1000, {true, 200, ""}};
  cache["https://b.example/y?q=1 2"] = {1500, {false, 404, "answered 404"}};
  // A tab separates the fields in the file, so the one in this reason is written as a blank.
  cache["https://c.example/"] = {1200, {false, 0, "Couldn't connect\tto server"}};
  ASSERT_TRUE(WriteLinkCache(name_, cache, 2000).Ok());
  const std::map<std::string, CachedAnswer> read = ReadLinkCache(name_);
  ASSERT_EQ(3u, read.size());
  EXPECT_TRUE(read.at("https://a.example/x").Answer.Alive);
  EXPECT_EQ(1000, read.at("https://a.example/x").Time);
  EXPECT_EQ(404, read.at("https://b.example/y?q=1 2").Answer.Status);
  EXPECT_EQ("answered 404", read.at("https://b.example/y?q=1 2").Answer.Why);
  EXPECT_EQ("Couldn't connect to server", read.at("https://c.example/").Answer.Why);
}

TEST_F(LinkCacheTest, OldAnswersAndForeignLinesAreLeftOut) {
  // The writer is told that it is 1000 + LinkCacheSeconds. The first answer is then exactly
  // LinkCacheSeconds old, which is already too old; the second is new, and the third lies 8000
  // seconds in the future and is dropped too.
  std::map<std::string, CachedAnswer> cache;
  cache["https://old.example/"] = {1000, {true, 200, ""}};
  cache["https://new.example/"] = {1000 + LinkCacheSeconds, {true, 200, ""}};
  cache["https://future.example/"] = {9000 + LinkCacheSeconds, {true, 200, ""}};
  ASSERT_TRUE(WriteLinkCache(name_, cache, 1000 + LinkCacheSeconds).Ok());
  EXPECT_EQ(1u, ReadLinkCache(name_).count("https://new.example/"));
  EXPECT_EQ(1u, ReadLinkCache(name_).size());
  // Only the first a.example line is whole. The others have too few fields, a 2 where 0 or 1
  // belongs, no address, a negative time, or an end cut off in the middle.
  ASSERT_TRUE(ReplaceFile(name_,
                          "x\ty\n12\t1\t200\t\thttps://a.example/\n"
                          "12\t2\t200\t\thttps://b.example/\n12\t1\t200\t\n"
                          "-5\t1\t200\t\thttps://c.example/\n12\t0\t404\tno")
                  .Ok());
  const std::map<std::string, CachedAnswer> read = ReadLinkCache(name_);
  ASSERT_EQ(1u, read.size());
  EXPECT_EQ(1u, read.count("https://a.example/"));
  // A missing file counts as an empty cache, so a first run needs no special case.
  EXPECT_TRUE(ReadLinkCache(folder_ + "/missing").empty());
}

// The parent folder does not exist, so the write fails even with nothing to store.
TEST_F(LinkCacheTest, AFailedWriteNamesTheFile) {
  const Status failed = WriteLinkCache(folder_ + "/no/such/folder/links", {}, 0);
  EXPECT_FALSE(failed.Ok());
  EXPECT_EQ(folder_ + "/no/such/folder/links", failed.Name);
}

// Only the exact value "true" counts; an unset variable or "1" does not.
bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

struct AddressCase {
  const char* why;
  const char* link;
  const char* want;  // "" when it is not fetched
};

// The scheme and host ignore case but the path does not, so "/A" keeps its capital. A blank cannot
// stand in a host name, which makes the last address invalid.
const AddressCase AddressCases[] = {
    {"as it is", "https://example.com/a/b?c=d", "https://example.com/a/b?c=d"},
    {"without its fragment", "http://example.com/a#part", "http://example.com/a"},
    {"the host in lower case", "https://EXAMPLE.com/A", "https://example.com/A"},
    {"a host alone gets its path", "https://example.com", "https://example.com/"},
    {"mail is not fetched", "mailto:a@example.com", ""},
    {"nor data", "data:text/plain,x", ""},
    {"nor files", "file:///etc/passwd", ""},
    {"nor a broken address", "https://exa mple.com/", ""},
};

// Without libcurl there is nothing to test, so the test is skipped, but in CI it fails: a skip
// there would hide that the library was not found.
TEST(FetchableAddress, Cases) {
  if (!ExternalLinksBuilt()) {
    if (InCi()) FAIL() << "prsloom-site was built without libcurl, which CI installs";
    GTEST_SKIP() << "prsloom-site was built without libcurl";
  }
  for (const AddressCase& c : AddressCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, FetchableAddress(c.link));
  }
  // The second argument is the page the link stands on. ".." leaves "a/", which gives
  // "/docs/b.html", and the fragment is dropped as before. A link with a host of its own ignores
  // that page.
  EXPECT_EQ("https://example.com/docs/b.html",
            FetchableAddress("../b.html#x", "https://example.com/docs/a/"));
  EXPECT_EQ("https://example.com/c", FetchableAddress("/c", "https://example.com/docs/"));
  EXPECT_EQ("http://other.example/",
            FetchableAddress("http://other.example", "https://example.com/"));
  EXPECT_TRUE(FetchAddresses({}, FetchSettings{}).empty());
}

}  // namespace
}  // namespace prsloom
