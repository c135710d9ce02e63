/*
 * Checks the making of smaller image copies, from the parsing of a width list to the files in the
 * output folder. The first tests call the parser, the naming and ResizeImage directly, on
 * generated gradients and on damaged bytes. ImageStepTest then runs whole steps in a temporary
 * folder, where a second run must find the copies of the first and leave them alone. BundlePlaces,
 * tested last, turns a printed list of copied files into places below the output folder.
 */
#include "site_watch/image_step.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/confined_tree.h"
#include "site_watch/image_resize.h"
#include "site_watch/site_files.h"

namespace prsloom {
namespace {

namespace fs = std::filesystem;

// Without the image library these tests say they are skipped; CI, which
// installs it, fails them instead.
#define NEEDS_IMAGES()                                                       \
  do {                                                                       \
    if (!ImagesBuilt()) {                                                    \
      const char* ci = std::getenv("CI");                                    \
      if (ci != nullptr && std::string(ci) == "true")                        \
        FAIL() << "built without libvips, which CI must have";               \
      GTEST_SKIP() << "built without libvips (apt-get install libvips-dev)"; \
    }                                                                        \
  } while (false)

struct WidthsCase {
  const char* text;
  std::vector<int> widths;  // empty: refused
};

TEST(ParseImageWidths, Cases) {
  // The result is sorted and free of repeats, so "960,480,960" gives 480 and 960. Both 1 and 10000
  // are accepted, and one bad entry refuses the whole list; the last row is too long even for a
  // 64-bit number.
  const WidthsCase cases[] = {
      {"480", {480}},
      {"960,480,960", {480, 960}},
      {"1,10000", {1, 10000}},
      {"", {}},
      {"0", {}},
      {"10001", {}},
      {"480,", {}},
      {"480 ,960", {}},
      {"-480", {}},
      {"99999999999999999999", {}},
  };
  for (const WidthsCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<std::vector<int>> widths = ParseImageWidths(c.text);
    EXPECT_EQ(c.widths.empty(), !widths.Ok()) << widths.Failure.Reason;
    if (widths.Ok()) {
      EXPECT_EQ(c.widths, widths.Value);
    }
  }
}

TEST(ImageCopyName, KeepsTheEndingAsWritten) {
  EXPECT_EQ("img/a-480w.png", ImageCopyName("img/a.png", 480, false));
  EXPECT_EQ("img/a-480w.webp", ImageCopyName("img/a.png", 480, true));
  EXPECT_EQ("A.B-9w.JPEG", ImageCopyName("A.B.JPEG", 9, false));
}

TEST(ResizeImage, EachFormatScaledInProportion) {
  // Has to stand in the test body itself, before any work: FAIL and GTEST_SKIP leave only the
  // function they are written in.
  NEEDS_IMAGES();
  for (const char* suffix : {".png", ".jpg", ".jpeg", ".webp"}) {
    SCOPED_TRACE(suffix);
    const std::string source = GradientImage(400, 300, suffix);
    ASSERT_FALSE(source.empty());
    // For a source 400 by 300, the width 100 gives a height of 300 * 100 / 400 = 75. The width 400
    // gives a WebP copy alone, which a WebP source does not get, and 900 gives nothing, being
    // wider than the source: hence two copies or three.
    const ResizedImage resized = ResizeImage(source, suffix, {100, 200, 400, 900});
    ASSERT_TRUE(resized.Ok) << resized.Error;
    EXPECT_EQ(400, resized.Width);
    EXPECT_EQ(300, resized.Height);
    const bool webp = std::string(suffix) == ".webp";
    ASSERT_EQ(webp ? 2u : 3u, resized.Copies.size());
    EXPECT_EQ(100, resized.Copies[0].Width);
    EXPECT_EQ(75, resized.Copies[0].Height);
    EXPECT_EQ(150, resized.Copies[1].Height);
    for (const ImageCopy& copy : resized.Copies) {
      // Every copy reads back at its size in its format.
      for (const auto& [bytes, format] : {std::pair{copy.Same, suffix}, {copy.Webp, ".webp"}}) {
        // A form that was not made is empty, as Same is for the copy at full width.
        if (bytes.empty()) continue;
        const ResizedImage again = ResizeImage(bytes, format, {});
        ASSERT_TRUE(again.Ok) << again.Error;
        EXPECT_EQ(copy.Width, again.Width);
        EXPECT_EQ(copy.Height, again.Height);
      }
    }
    if (!webp) {
      EXPECT_EQ(400, resized.Copies[2].Width);
      EXPECT_TRUE(resized.Copies[2].Same.empty());
      EXPECT_FALSE(resized.Copies[2].Webp.empty());
    }
  }
}

// A PNG head claiming `width` by `height`, with its checksum right, and no pixels.
std::string PngHeadOnly(unsigned width, unsigned height) {
  // The checksum of a PNG chunk covers its type and data but not its length, so the two are
  // gathered here and the length is put in front later.
  std::string chunk = "IHDR";
  for (unsigned value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8)
      chunk += static_cast<char>((value >> shift) & 0xff);
  // The count is needed because the literal holds NUL bytes, at the first of which a plain
  // conversion would stop.
  chunk += std::string("\x08\x02\x00\x00\x00", 5);
  unsigned long crc = 0xffffffffUL;
  // The byte has to be unsigned: a negative char would spread ones over the upper bits of crc.
  for (unsigned char byte : chunk) {
    crc ^= byte;
    // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the constant is mixed
    // in just for a set bit, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320UL & (0UL - (crc & 1)));
  }
  crc ^= 0xffffffffUL;
  // Eight bytes of signature and four of length; the length 0x0d is 13, two sizes of 4 bytes and
  // the 5 bytes after them.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0d", 12);
  png += chunk;
  for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((crc >> shift) & 0xff);
  return png;
}

TEST(ResizeImage, BrokenFilesAreRefusedInWords) {
  NEEDS_IMAGES();
  const std::string png = GradientImage(64, 48, ".png");
  const std::string jpeg = GradientImage(64, 48, ".jpg");
  const struct {
    const char* why;
    std::string bytes;
    const char* suffix;
  } cases[] = {
      {"empty", "", ".png"},
      {"not an image", "hello, world\n", ".png"},
      {"a PNG named .jpg", png, ".jpg"},
      {"a name of no raster format", png, ".svg"},
      {"a PNG cut short", png.substr(0, png.size() / 2), ".png"},
      {"a JPEG cut short", jpeg.substr(0, jpeg.size() / 2), ".jpg"},
      {"the head alone", PngHeadOnly(64, 48), ".png"},
      {"a huge image claimed", PngHeadOnly(100000, 100000), ".png"},
      {"a JPEG's start and noise",
       std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11) + std::string(300, '\x7f'), ".jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const ResizedImage resized = ResizeImage(c.bytes, c.suffix, {16});
    EXPECT_FALSE(resized.Ok);
    EXPECT_FALSE(resized.Error.empty());
    EXPECT_EQ(std::string::npos, resized.Error.find('\n')) << resized.Error;
  }
}

// Each test works in its own temporary folder as the current one, so the relative paths "static"
// and "out" stay inside it. The current folder belongs to the whole process, hence it is restored
// before the temporary one is removed.
class ImageStepTest : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/prsloom-images-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(name));
    folder_ = name;
    old_ = fs::current_path();
    fs::current_path(folder_);
    fs::create_directories("static/img");
    fs::create_directories("out");
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(folder_);
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string Read(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  ImageStep Run(const std::vector<int>& widths = {100, 200}) {
    // Opened anew for each run: a test removes "out" and makes it again, and an older descriptor
    // would still mean the removed folder.
    HeldFd out(open("out", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return MakeImageCopies("static", ListStaticFiles("static").Files, out.Fd, "out", widths);
  }
  std::string folder_;
  fs::path old_;
};

TEST_F(ImageStepTest, MadeOnceThenOnlyAfterAChange) {
  NEEDS_IMAGES();
  Write("static/img/a.png", GradientImage(300, 150, ".png"));
  Write("static/b.jpg", GradientImage(150, 100, ".jpg"));
  Write("static/notes.txt", "not an image");
  ImageStep first = Run();
  ASSERT_EQ("", first.Error);
  EXPECT_TRUE(first.Warnings.empty());
  // Made counts source images, not files: these two give the eight files below.
  EXPECT_EQ(2, first.Made);
  EXPECT_EQ(
      (std::vector<std::string>{"out/b-100w.jpg", "out/b-100w.webp", "out/b-150w.webp",
                                "out/img/a-100w.png", "out/img/a-100w.webp", "out/img/a-200w.png",
                                "out/img/a-200w.webp", "out/img/a-300w.webp"}),
      first.Files);
  const std::string list = Read("out/.prsloom-site-images");
  EXPECT_EQ(0u, list.find("prsloom-site images 1 widths 100,200\nb.jpg\t")) << list;
  // The line of b.jpg ends with the source's 150 by 100 and its one scaled size: 100 * 100 / 150 =
  // 66.7, rounded to 67. The width 200 is dropped as wider than the image.
  EXPECT_NE(std::string::npos, list.find("\t150\t100\t100x67\nimg/a.png\t")) << list;
  EXPECT_NE(std::string::npos, list.find("\t300\t150\t100x50,200x100\n")) << list;
  const auto made = fs::last_write_time("out/img/a-100w.png");

  ImageStep second = Run();
  EXPECT_EQ(0, second.Made);
  EXPECT_EQ(2, second.Unchanged);
  EXPECT_EQ(first.Files, second.Files);
  EXPECT_EQ(made, fs::last_write_time("out/img/a-100w.png"));

  // A new source, a copy gone and other widths each make copies again.
  Write("static/img/a.png", GradientImage(320, 160, ".png"));
  fs::remove("out/b-100w.webp");
  ImageStep third = Run();
  // One for a.png, whose bytes differ, and one for b.jpg, which lacks a copy.
  EXPECT_EQ(2, third.Made);
  EXPECT_TRUE(fs::exists("out/b-100w.webp"));
  EXPECT_TRUE(fs::exists("out/img/a-320w.webp"));
  EXPECT_EQ(2, Run({100}).Made);
}

TEST_F(ImageStepTest, BrokenImagesAreWarningsAndLinksAreNeverWrittenThrough) {
  NEEDS_IMAGES();
  Write("static/good.png", GradientImage(300, 150, ".png"));
  Write("static/broken.png", "\x89PNG\r\n\x1a\n and then nothing");
  Write("static/empty.jpg", "");
  // A copy's name that a static file has already.
  Write("static/clash.png", GradientImage(300, 150, ".png"));
  Write("static/clash-100w.png", "mine");
  // A link where a copy goes, to a file outside the output folder.
  Write("outside.png", "keep me");
  fs::create_symlink(fs::absolute("outside.png"), "out/good-100w.png");
  ImageStep step = Run();
  EXPECT_EQ("", step.Error);
  // clash-100w.png itself is no PNG.
  ASSERT_EQ(4u, step.Warnings.size()) << testing::PrintToString(step.Warnings);
  // Warnings follow the order of the names, where "-" sorts before ".": broken.png,
  // clash-100w.png, clash.png, empty.jpg.
  EXPECT_NE(std::string::npos, step.Warnings[0].find("static/broken.png: warning: no copies"));
  EXPECT_NE(std::string::npos, step.Warnings[2].find("clash-100w.png would take the place"));
  EXPECT_NE(std::string::npos, step.Warnings[3].find("static/empty.jpg: warning"));
  EXPECT_EQ(1, step.Made);
  EXPECT_EQ("keep me", Read("outside.png"));
  EXPECT_FALSE(fs::is_symlink("out/good-100w.png"));
  EXPECT_EQ(std::string::npos, Read("out/.prsloom-site-images").find("broken"));

  // A folder in the way of a copy fails the step, named.
  fs::remove_all("out");
  // The folder holds something, so a file cannot simply take its place. Unlike a bad image, this
  // is an error of the step and not a warning.
  fs::create_directories("out/good-200w.png/x");
  step = Run();
  EXPECT_NE(std::string::npos, step.Error.find("out/good-200w.png: ")) << step.Error;
}

}  // namespace
}  // namespace prsloom

namespace prsloom {
namespace {

TEST(BundlePlaces, CopiesBelowTheOutputFolderOnly) {
  using namespace std::string_literals;
  // Source and destination alternate, each ended by a NUL, so a tab in a name does no harm. The s
  // suffix counts for all the joined literals and keeps the NULs. In a new row, a digit from 0 to
  // 7 right after \0 would be read as part of the escape.
  const std::string printed =
      "posts/a/hive.png\0out/a/hive.png\0"
      "posts/a/notes.txt\0out/a/notes.txt\0"
      "posts/b/x\ty.jpg\0./out/b/x\ty.jpg\0"
      "posts/c/far.png\0pages/c/far.png\0"
      "posts/c/far.txt\0pages/c/far.txt\0"
      "posts/d/top.webp\0out\0"s;
  std::vector<std::string> warnings;
  // Results are relative to "out", and "./out/" is read the same way. The row whose destination is
  // "out" itself gives neither a place nor a warning.
  const std::vector<PlacedFile> places = BundlePlaces(printed, "out", &warnings);
  std::vector<std::string> got;
  for (const PlacedFile& place : places) got.push_back(place.Source + " > " + place.Path);
  EXPECT_EQ((std::vector<std::string>{"posts/a/hive.png > a/hive.png",
                                      "posts/a/notes.txt > a/notes.txt",
                                      "posts/b/x\ty.jpg > b/x\ty.jpg"}),
            got);
  // An image outside is named; another file outside is no image to resize.
  EXPECT_EQ((std::vector<std::string>{
                "posts/c/far.png: warning: no copies of this image: its page bundle is copied to "
                "pages/c/far.png, outside the output folder out"}),
            warnings);
  EXPECT_TRUE(BundlePlaces("", "out", &warnings).empty());
}

}  // namespace
}  // namespace prsloom
