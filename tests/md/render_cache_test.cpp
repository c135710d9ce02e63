#include "md/render_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../unit/test_support.h"
#include "base/file_read.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

constexpr std::uint64_t RenderPrint = 11, RunPrint = 22;
constexpr std::int64_t Second = 1000000000;

const std::vector<FrontField> Fields = {
    {"title", "A \0NUL, a CR\r, an LF\n and \xFF"s, {}, false, 2},
    {"tags", "x, y", {"x", "", "y"}, true, 3},
    {"empty", "", {}, false, 4},
};

// The entry for post number `k`, each of its numbers its own.
CachedPost Post(std::uint32_t k, const std::string& frontMatter) {
  CachedPost post;
  post.MdPrint = 1000 + k;
  post.VarPrint = 2000 + k;
  post.InputsHash = 3000 + k;
  post.FrontMatter = frontMatter;
  post.Body.Key = 4000 + k;
  post.Body.BlocksHash = 5000 + k;
  post.Body.SummaryHash = 6000 + k;
  post.Body.BlocksSize = 7000 + k;
  post.Body.Words = 8000 + k;
  return post;
}

void ExpectSamePost(const CachedPost& want, const CachedPost& got) {
  EXPECT_EQ(want.MdPrint, got.MdPrint);
  EXPECT_EQ(want.VarPrint, got.VarPrint);
  EXPECT_EQ(want.InputsHash, got.InputsHash);
  EXPECT_EQ(want.FrontMatter, got.FrontMatter);
  EXPECT_EQ(want.Body.Key, got.Body.Key);
  EXPECT_EQ(want.Body.BlocksHash, got.Body.BlocksHash);
  EXPECT_EQ(want.Body.SummaryHash, got.Body.SummaryHash);
  EXPECT_EQ(want.Body.BlocksSize, got.Body.BlocksSize);
  EXPECT_EQ(want.Body.Words, got.Body.Words);
}

// Each test in a fresh temporary folder.
class RenderCacheTest : public RunTest {};

std::string Source(std::uint32_t k) { return "posts/p" + std::to_string(k) + ".md"; }

// Writes a cache of `count` posts under the test's prints.
void WriteCache(const std::string& name, std::uint32_t count, const std::string& frontMatter) {
  RenderCache cache(name, RenderPrint, RunPrint);
  for (std::uint32_t k = 0; k < count; ++k) cache.Record(Source(k), Post(k, frontMatter));
  cache.Save();
}

TEST(FieldsRecord, EveryByteComesBack) {
  const std::vector<FrontField> back = FieldsOfRecord(FieldsRecord(Fields));
  ASSERT_EQ(Fields.size(), back.size());
  for (std::size_t i = 0; i < Fields.size(); ++i) {
    SCOPED_TRACE(Fields[i].Key);
    EXPECT_EQ(Fields[i].Key, back[i].Key);
    EXPECT_EQ(Fields[i].Value, back[i].Value);
    EXPECT_EQ(Fields[i].Items, back[i].Items);
    EXPECT_EQ(Fields[i].IsList, back[i].IsList);
    EXPECT_EQ(Fields[i].Line, back[i].Line);
  }
}

// A record cut anywhere, or one that claims more than it holds, gives what
// it holds and never more room than its own size.
TEST(FieldsOfRecord, ACutOrBoastfulRecordStaysWithinItsBytes) {
  const std::string record = FieldsRecord(Fields);
  for (std::size_t size = 0; size < record.size(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_LE(FieldsOfRecord(std::string_view(record).substr(0, size)).size(), size);
  }
  const std::string boast = "\xFF\xFF\xFF\xFF"s + "\x01\0\0\0k"s;  // 4 billion fields
  EXPECT_LE(FieldsOfRecord(boast).size(), boast.size());
}

// A few entries, held until Save, and many, streamed to a file in blocks.
TEST_F(RenderCacheTest, TheNextRunFindsWhatThisOneRecorded) {
  const std::string frontMatter = FieldsRecord(Fields);
  for (const std::uint32_t count : {3u, 1500u}) {
    SCOPED_TRACE(count);
    WriteCache("cache/a.cache", count, frontMatter);
    const RenderCache next("cache/a.cache", RenderPrint, RunPrint);
    for (std::uint32_t k = 0; k<count; k += count> 10 ? 97 : 1) {
      SCOPED_TRACE(k);
      const std::optional<CachedPost> found = next.Find(Source(k));
      ASSERT_TRUE(found.has_value());
      ExpectSamePost(Post(k, frontMatter), *found);
    }
    EXPECT_FALSE(next.Find("posts/other.md").has_value());
    EXPECT_FALSE(next.Find("").has_value());
  }
}

// Options that change the HTML make every entry useless; options that change
// only what the run writes keep the bodies but make every file be read again.
TEST_F(RenderCacheTest, OtherPrintsFindNothingOrNoFilePrint) {
  WriteCache("a.cache", 2, "fm");
  EXPECT_FALSE(RenderCache("a.cache", RenderPrint + 1, RunPrint).Find(Source(1)).has_value());
  const std::optional<CachedPost> found =
      RenderCache("a.cache", RenderPrint, RunPrint + 1).Find(Source(1));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(0u, found->MdPrint);
  EXPECT_EQ(0u, found->VarPrint);
  EXPECT_EQ(Post(1, "fm").Body.Key, found->Body.Key);
}

// A cache file cut short at any length or with any byte changed is no cache,
// and the next Save puts a good one in its place.
TEST_F(RenderCacheTest, ADamagedCacheFileIsRefusedAndReplaced) {
  WriteCache("a.cache", 2, "fm");
  const std::string good = ReadFile("a.cache");
  std::vector<std::pair<std::string, std::string>> damaged;
  for (std::size_t size = 0; size < good.size(); ++size)
    damaged.push_back({"cut to " + std::to_string(size), good.substr(0, size)});
  for (std::size_t at = 0; at < good.size(); ++at) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    damaged.push_back({"byte " + std::to_string(at) + " changed", bytes});
  }
  damaged.push_back({"a byte more", good + "x"});
  for (const auto& [why, bytes] : damaged) {
    SCOPED_TRACE(why);
    WriteFile("a.cache", bytes);
    RenderCache cache("a.cache", RenderPrint, RunPrint);
    EXPECT_FALSE(cache.Find(Source(0)).has_value());
    EXPECT_FALSE(cache.Find(Source(1)).has_value());
  }
  WriteCache("a.cache", 2, "fm");
  EXPECT_EQ(good, ReadFile("a.cache"));
}

TEST_F(RenderCacheTest, AFilePrintChangesWithEveryWriteAndIsNoneWhileTooNew) {
  WriteFile("post.md", "one");
  MakeFolder("folder");
  const std::int64_t now = WallClockNs();
  const std::int64_t later = now + 10 * Second;  // a run that starts once the file has aged
  EXPECT_EQ(0u, FilePrint("missing.md", later));
  EXPECT_EQ(0u, FilePrint("folder", later));
  EXPECT_EQ(0u, FilePrint("post.md", now)) << "written in the run's own moment";
  const std::uint64_t first = FilePrint("post.md", later);
  EXPECT_NE(0u, first);
  EXPECT_EQ(first, FilePrint("post.md", later));

  // The same size and modification time, other bytes: the change time tells.
  struct stat info;
  ASSERT_EQ(0, ::stat("post.md", &info));
  WriteFile("post.md", "two");
  const timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, "post.md", times, 0));
  EXPECT_NE(first, FilePrint("post.md", later));
}

}  // namespace
}  // namespace prsloom
