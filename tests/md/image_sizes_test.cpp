/*
 * Checks how image tags in a page's HTML gain sizes and smaller copies. ReadImageSizes parses the
 * list into a map keyed by path, and AddImageSizes looks up the address of each tag there and
 * rewrites the tag, or leaves it byte for byte as it was. For relative addresses it needs the
 * page's folder, which PageFolderBelow works out from the places of the list and the pages.
 * ImageSizesText condenses the map into a text that changes when the resulting tags would.
 */
#include "md/image_sizes.h"

#include <gtest/gtest.h>

#include <string>

namespace prsloom {
namespace {

// Two sources as prsloom-site build --images 480,960 lists them: a PNG with
// two copies, and a WebP too narrow for any copy.
const std::string List =
    "prsloom-site images 1 widths 480,960\n"
    "img/hive.png\t100\t5\t1200\t800\t480x320,960x640\n"
    "a b&c.jpg\t100\t5\t1000\t600\t480x288\n"
    "img/small.webp\t100\t5\t300\t200\t\n"
    "bad line\n"
    "img/zero.png\t1\t1\t0\t0\t\n";

// What a listed PNG with copies at 480 and 960 becomes. The WebP source has a file of its own for
// the full width, hive-1200w.webp, while the img falls back to the original hive.png at 1200w. The
// alt text is "A", so cases that compare with this must use it too.
const std::string Hive =
    "<picture><source type=\"image/webp\" srcset=\"/img/hive-480w.webp 480w, /img/hive-960w.webp "
    "960w, /img/hive-1200w.webp 1200w\" sizes=\"(max-width: 1200px) 100vw, 1200px\">"
    "<img src=\"/img/hive.png\" alt=\"A\" srcset=\"/img/hive-480w.png 480w, /img/hive-960w.png "
    "960w, /img/hive.png 1200w\" sizes=\"(max-width: 1200px) 100vw, 1200px\" width=\"1200\" "
    "height=\"800\" loading=\"lazy\" /></picture>";

TEST(ReadImageSizes, KeepsTheLinesThatRead) {
  const ImageSizes sizes = ReadImageSizes(List);
  // Of the five lines after the heading, "bad line" has no fields and zero.png has a size of 0 by
  // 0; both are passed over without spoiling their neighbours.
  ASSERT_EQ(3u, sizes.size());
  const SizedImage& hive = sizes.at("img/hive.png");
  EXPECT_EQ(1200, hive.Width);
  EXPECT_EQ(800, hive.Height);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{480, 320}, {960, 640}}), hive.Copies);
  EXPECT_TRUE(sizes.at("img/small.webp").Copies.empty());
  // The entry itself is well formed here, but the first line is not the expected heading, so
  // nothing is read.
  EXPECT_TRUE(ReadImageSizes("another list\nimg/hive.png\t1\t1\t10\t10\t\n").empty());
  EXPECT_TRUE(ReadImageSizes("").empty());
}

struct TagCase {
  const char* why;
  std::string html, want;
  const char* folder = nullptr;  // the page's folder below the output folder, if known
};

// Hive with its addresses relative, as a page bundle's post names its image.
std::string RelativeHive(const std::string& src) {
  // Cuts the four bytes of ".png", leaving the part that the copies share: "hive.png" gives
  // "hive", and then "hive-480w.webp".
  const std::string stem = src.substr(0, src.size() - 4);
  std::string html = Hive;
  // The search goes on behind the inserted stem. A stem such as "../img/hive" contains "/img/hive"
  // itself, so searching from the same place would find it again and never end. The 9 is the
  // length of "/img/hive".
  for (size_t at = 0; (at = html.find("/img/hive", at)) != std::string::npos; at += stem.size())
    html.replace(at, 9, stem);
  return html;
}

TEST(AddImageSizes, Cases) {
  const ImageSizes sizes = ReadImageSizes(List);
  // An address is decoded and its path steps are resolved only for the lookup; the copies keep the
  // spelling of the page, so "/img/./x/../hive.png" finds img/hive.png and yet its srcset repeats
  // the long form. Tags that already have a srcset or width, or whose form differs from what the
  // library writes, come back unchanged. The string with a NUL is given its length, 6, since it
  // would otherwise end at that byte.
  const TagCase cases[] = {
      {"a listed image, as the library writes it",
       "<p><img src=\"/img/hive.png\" alt=\"A\" /></p>\n", "<p>" + Hive + "</p>\n"},
      {"twice, with text between",
       "<img src=\"/img/hive.png\" alt=\"A\" /> and <img src=\"/img/hive.png\" alt=\"A\" />",
       Hive + " and " + Hive},
      {"a title kept", "<img src=\"/img/small.webp\" alt=\"s\" title=\"t\" />",
       "<img src=\"/img/small.webp\" alt=\"s\" title=\"t\" srcset=\"/img/small.webp 300w\" "
       "sizes=\"(max-width: 300px) 100vw, 300px\" width=\"300\" height=\"200\" loading=\"lazy\" "
       "/>"},
      {"escapes in the address undone to find it, kept in the copies",
       "<img src=\"/a%20b&amp;c.jpg\" alt=\"\" />",
       "<picture><source type=\"image/webp\" srcset=\"/a%20b&amp;c-480w.webp 480w, "
       "/a%20b&amp;c-1000w.webp 1000w\" sizes=\"(max-width: 1000px) 100vw, 1000px\"><img "
       "src=\"/a%20b&amp;c.jpg\" alt=\"\" srcset=\"/a%20b&amp;c-480w.jpg 480w, /a%20b&amp;c.jpg "
       "1000w\" sizes=\"(max-width: 1000px) 100vw, 1000px\" width=\"1000\" height=\"600\" "
       "loading=\"lazy\" /></picture>"},
      {"not listed", "<img src=\"/img/other.png\" alt=\"A\" />",
       "<img src=\"/img/other.png\" alt=\"A\" />"},
      {"relative", "<img src=\"img/hive.png\" alt=\"A\" />",
       "<img src=\"img/hive.png\" alt=\"A\" />"},
      {"another host", "<img src=\"//img/hive.png\" alt=\"A\" />",
       "<img src=\"//img/hive.png\" alt=\"A\" />"},
      {"a query", "<img src=\"/img/hive.png?v=1\" alt=\"A\" />",
       "<img src=\"/img/hive.png?v=1\" alt=\"A\" />"},
      {"a srcset already", "<img src=\"/img/hive.png\" srcset=\"x 1w\">",
       "<img src=\"/img/hive.png\" srcset=\"x 1w\">"},
      {"a width already", "<img src=\"/img/hive.png\" width=\"5\">",
       "<img src=\"/img/hive.png\" width=\"5\">"},
      {"a > inside a value", "<img src=\"/img/hive.png\" alt=\"a>b\">",
       "<img src=\"/img/hive.png\" alt=\"a>b\">"},
      {"other attributes first", "<img alt=\"A\" src=\"/img/hive.png\">",
       "<img alt=\"A\" src=\"/img/hive.png\">"},
      {"a tag never closed", "x <img src=\"/img/hive.png\"", "x <img src=\"/img/hive.png\""},
      {"bytes of every kind around",
       std::string("\r\n\x1a\0\xff ", 6) + "<img src=\"/img/hive.png\" alt=\"A\" />",
       std::string("\r\n\x1a\0\xff ", 6) + Hive},
      {"steps of the path taken", "<img src=\"/img/./x/../hive.png\" alt=\"A\" />",
       RelativeHive("/img/./x/../hive.png")},
      {"relative, from the page's folder", "<img src=\"hive.png\" alt=\"A\" />",
       RelativeHive("hive.png"), "img/"},
      {"relative, from a page at the top", "<img src=\"img/hive.png\" alt=\"A\" />",
       RelativeHive("img/hive.png"), ""},
      {"relative, up and down again", "<img src=\"../img/hive.png\" alt=\"A\" />",
       RelativeHive("../img/hive.png"), "posts/"},
      {"relative, from another folder", "<img src=\"hive.png\" alt=\"A\" />",
       "<img src=\"hive.png\" alt=\"A\" />", "posts/"},
      {"relative, above the top", "<img src=\"../img/hive.png\" alt=\"A\" />",
       "<img src=\"../img/hive.png\" alt=\"A\" />", ""},
      {"a scheme is no relative address", "<img src=\"img:hive.png\" alt=\"A\" />",
       "<img src=\"img:hive.png\" alt=\"A\" />", ""},
      {"relative with a query", "<img src=\"hive.png?v=1\" alt=\"A\" />",
       "<img src=\"hive.png?v=1\" alt=\"A\" />", "img/"},
  };
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.why);
    // A null folder and an empty one mean different things: null is a page whose place is unknown,
    // so relative addresses are left alone, while "" is a page at the top, from where
    // "img/hive.png" can be found.
    const std::string folder = c.folder == nullptr ? "" : c.folder;
    EXPECT_EQ(c.want, AddImageSizes(c.html, sizes, c.folder == nullptr ? nullptr : &folder));
  }
}

struct FolderCase {
  const char* why;
  std::string list, pages, page;
  bool below;
  std::string folder;
};

// The folder that holds the list is the output folder, and the result is the page's folder
// relative to it, either empty or ending in a slash. With the list in "out", pages in "out/blog"
// and the page "trip/index.html", that is "blog/trip/". Whole path steps are compared, so "output"
// does not count as lying in "out".
TEST(PageFolderBelow, Cases) {
  const FolderCase cases[] = {
      {"the blog: pages in the output folder", "out/.prsloom-site-images", "out",
       "posts/trip/index.html", true, "posts/trip/"},
      {"a page at the top", "out/.prsloom-site-images", "out", "trip.html", true, ""},
      {"pages in a folder of the output folder", "out/.prsloom-site-images", "out/blog",
       "trip/index.html", true, "blog/trip/"},
      {"spelt another way", "./out/.prsloom-site-images", "out/", "a/./b.html", true, "a/"},
      {"pages outside the output folder", "out/.prsloom-site-images", "pages", "a/b.html", false,
       ""},
      {"a folder whose name begins with the output folder's", "out/.prsloom-site-images",
       "output", "a/b.html", false, ""},
      {"the list at the top of the site", ".prsloom-site-images", "", "a/b.html", true, "a/"},
      {"pages above the site", ".prsloom-site-images", "..", "a/b.html", false, ""},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.why);
    // A page at the top expects "", so the string starts with another value to show that the call
    // really set it.
    std::string folder = "unset";
    EXPECT_EQ(c.below, PageFolderBelow(c.list, c.pages, c.page, &folder));
    // With a false result the folder has no meaning, so it is not compared.
    if (c.below) {
      EXPECT_EQ(c.folder, folder);
    }
  }
}

TEST(ImageSizesText, ChangesWithWhatTheImagesGainOnly) {
  const std::string stamps = ImageSizesText(ReadImageSizes(List));
  std::string touched = List;
  // Replaces the six bytes of the second and third fields of the hive line. The tags do not depend
  // on these, so the text must stay equal.
  touched.replace(touched.find("\t100\t5\t1200"), 6, "\t101\t9");
  EXPECT_EQ(stamps, ImageSizesText(ReadImageSizes(touched)));
  std::string resized = List;
  // One pixel more in the height of a single copy is enough to change the text.
  resized.replace(resized.find("960x640"), 7, "960x641");
  EXPECT_NE(stamps, ImageSizesText(ReadImageSizes(resized)));
}

}  // namespace
}  // namespace prsloom
