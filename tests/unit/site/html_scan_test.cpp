/*
 * Feeds pages to ScanHtml and checks the links, ids and style texts it returns, each link and
 * style with its offset in the page. Later tests give it odd bytes and pages nested up to and past
 * MaxOpenElements, where the scan reports TooDeep instead of links.
 */
#include "site/html_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace prsloom {
namespace {

TEST(ScanHtml, LinksIdsAndStylesWithTheirPlaces) {
  const std::string page =
      "<p id=a><a href=\"x.html#b\" name=n>x</a>\n"
      "<IMG SRC='i.png' srcset=\"s.png 2x\"><base href=\"/\">\n"
      "<div style=\"background:url(bg.png)\"></div><style>p{x:url(p.png)}</style>";
  const HtmlScan scan = ScanHtml(page);
  // Stops the test here on a wrong count, since the lines below index into Links. The href of base
  // is not among the three.
  ASSERT_EQ(3u, scan.Links.size());
  EXPECT_EQ("href", scan.Links[0].Attribute);
  EXPECT_EQ("x.html#b", scan.Links[0].Value);
  // The offset is that of the value's first byte, after the opening quote, so a caller can find
  // the value in the page again.
  EXPECT_EQ(page.find("x.html"), scan.Links[0].Offset);
  EXPECT_EQ("src", scan.Links[1].Attribute);
  EXPECT_EQ(page.find("i.png"), scan.Links[1].Offset);
  EXPECT_EQ("srcset", scan.Links[2].Attribute);
  EXPECT_TRUE(scan.Links[2].Verbatim);
  // The name of an anchor counts as an id, beside real id attributes.
  EXPECT_EQ((std::vector<std::string>{"a", "n"}), scan.Ids);
  // A style attribute and the contents of a style element land in one list, in page order.
  ASSERT_EQ(2u, scan.Styles.size());
  EXPECT_EQ(page.find("background"), scan.Styles[0].Offset);
  EXPECT_EQ(page.find("p{x"), scan.Styles[1].Offset);
}

TEST(ScanHtml, AReferenceInAValueIsDecodedAndMarked) {
  const std::string page = "<a href=\"a&amp;b.html\">x</a><a href=b.html>y</a>";
  const HtmlScan scan = ScanHtml(page);
  ASSERT_EQ(2u, scan.Links.size());
  EXPECT_EQ("a&b.html", scan.Links[0].Value);
  EXPECT_FALSE(scan.Links[0].Verbatim);
  EXPECT_EQ(page.find("a&amp;"), scan.Links[0].Offset);
  // Searched from the end, because b.html also occurs inside the first link's value.
  EXPECT_EQ(page.rfind("b.html"), scan.Links[1].Offset);  // unquoted
  EXPECT_TRUE(scan.Links[1].Verbatim);
}

TEST(ScanHtml, AnyBytesEndWell) {
  // The length is given because the bytes hold a NUL, at which a plain literal would be cut off.
  const std::string bytes("<a href=\"\xff\0\r\">\x1a<", 16);
  EXPECT_EQ(1u, ScanHtml(bytes).Links.size());
  EXPECT_TRUE(ScanHtml("").Links.empty());
  EXPECT_TRUE(ScanHtml("<").Links.empty());
  // A style sheet is taken as the page holds it, whatever the parser makes of its bytes.
  const std::string style = "<style>\r\n\xff\x8c url(a.png)</style>";
  const HtmlScan scan = ScanHtml(style);
  ASSERT_EQ(1u, scan.Styles.size());
  const HtmlValue& sheet = scan.Styles[0];
  // Offset and size must cut the same bytes out of the page, CR LF included.
  EXPECT_EQ(sheet.Value, style.substr(sheet.Offset, sheet.Value.size()));
  EXPECT_NE(std::string::npos, sheet.Value.find("\xff\x8c url(a.png)"));
}

std::string Repeated(const std::string& piece, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// The parser's time grows with the square of what is open at once; such a
// page is refused before it is parsed, where it passes the limit.
TEST(ScanHtml, APageNestedTooDeepIsNotParsed) {
  // Each piece leaves at least one element open: in <i><b></i> the b stays open, and </span> does
  // not close a div.
  for (const std::string piece : {"<div>", "<b></p>", "<i><b></i>", "<table><td>",
                                  "<div></span>", "<svg>"}) {
    SCOPED_TRACE(piece);
    const HtmlScan scan = ScanHtml(Repeated(piece, 20000) + "<a href=x>");
    EXPECT_TRUE(scan.TooDeep);
    EXPECT_TRUE(scan.Links.empty());
  }
  // Each <div> is 5 bytes, so this is the offset of the first tag past the limit, number
  // MaxOpenElements + 1.
  EXPECT_EQ(5 * MaxOpenElements, ScanHtml(Repeated("<div>", 20000)).TooDeepAt);
}

TEST(ScanHtml, WhatClosesItselfOrIsClosedIsNoDepth) {
  for (const std::string piece :
       {"<div></div>", "<li>x", "<p>x", "<br><img src=i.png>", "<span/>", "<!-- <div> -->",
        "<script>if (a <b) x = '<div>';</script>", "<td>x<tr>", "<a href=x>y"}) {
    SCOPED_TRACE(piece);
    EXPECT_FALSE(ScanHtml(Repeated(piece, 5000)).TooDeep);
  }
  // Exactly the limit is still allowed.
  EXPECT_FALSE(ScanHtml(Repeated("<div>", MaxOpenElements)).TooDeep);
}

}  // namespace
}  // namespace prsloom
