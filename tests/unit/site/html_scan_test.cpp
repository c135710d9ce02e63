#include "site/html_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "site/html_pieces.h"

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

// Shapes whose every element stays open, or that the parser opens again in
// every block: each is cut into pieces and every link is found where the page
// holds it, in any namespace the shape leaves the pieces in.
TEST(ScanHtml, DeepPagesGiveEveryLinkInPlace) {
  const char* const pieces[] = {
      "<div><a href=\"x\">x</a>",           "<span><p><a href=\"x\">x</a>",
      "<p><b id=b><a href=\"x\">x</a></p>", "<font color=red><a href=\"x\">x</a>",
      "<svg><a href=\"x\">x</a></div>",     "<math><mi><a href=\"x\">x</a></i>",
      "<table><tr><td><a href=\"x\">x</a>", "<div></span><a href=\"x\">x</a>",
      "<ul><li><a href=\"x\">x</a></i>",    "<template><a href=\"x\">x</a>",
      "<object><a href=\"x\">x</a></div>",  "<i><b><a href=\"x\">x</a></i>",
  };
  for (const std::string piece : pieces) {
    SCOPED_TRACE(piece);
    const size_t count = 3 * PieceDepth;
    const std::string page = "<!DOCTYPE html><title>t</title>" + Repeated(piece, count);
    EXPECT_LT(1u, SplitDeepPage(page).size());
    const HtmlScan scan = ScanHtml(page);
    ASSERT_EQ(count, scan.Links.size());
    size_t at = 0;
    for (const HtmlValue& link : scan.Links) {
      at = page.find("\"x\"", at) + 1;
      ASSERT_EQ(at, link.Offset);
      ASSERT_EQ("x", link.Value);
    }
  }
  // Inside SVG the links of <a> stand below one another, closed by unmatched end tags.
  const std::string svg = "<svg>" + Repeated("<a href=\"x\">x</g>", 3 * PieceDepth) + "</svg>";
  EXPECT_EQ(3 * PieceDepth, ScanHtml(svg).Links.size());
}

TEST(SplitDeepPage, APageThatStaysShallowIsOnePiece) {
  for (const std::string piece :
       {"<div></div>", "<li>x", "<p>x", "<br><img src=i.png>", "<span></span>", "<!-- <div> -->",
        "<script>if (a <b) x = '<div>';</script>", "<td>x<tr>", "<a href=x>y",
        "<svg><g/><path/></svg>", "<p><b>x</b></p>", "<title><b></title>",
        "<div x=\"<b>\">y</div>"}) {
    SCOPED_TRACE(piece);
    const std::vector<HtmlPiece> pieces = SplitDeepPage(Repeated(piece, 5000));
    ASSERT_EQ(1u, pieces.size());
    EXPECT_EQ(5000 * piece.size(), pieces[0].End);
  }
  EXPECT_EQ(1u, SplitDeepPage(Repeated("<div>", PieceDepth - 1)).size());
}

// Each piece says in what it lies: the namespace, and whether code is open.
TEST(SplitDeepPage, PiecesCoverThePageAndSayWhereTheyLie) {
  const std::string page = "<pre>" + Repeated("<span>", PieceDepth) + "</pre><svg>" +
                           Repeated("<g>", PieceDepth) + "</svg><p>end";
  const std::vector<HtmlPiece> pieces = SplitDeepPage(page);
  ASSERT_LE(3u, pieces.size());
  size_t at = 0;
  for (const HtmlPiece& piece : pieces) {
    EXPECT_EQ(at, piece.Start);
    at = piece.End;
  }
  EXPECT_EQ(page.size(), at);
  EXPECT_TRUE(pieces[1].InCode);
  EXPECT_EQ("span", pieces[1].Context);
  const HtmlPiece& inSvg = pieces[pieces.size() - 2];
  EXPECT_EQ(HtmlSpace::Svg, inSvg.Space);
  EXPECT_FALSE(inSvg.InCode);
  EXPECT_EQ(HtmlSpace::Html, pieces.back().Space);
  EXPECT_EQ(page.find("<p>end"), pieces.back().Start);
}

// An end tag at an integration point closes it, so SVG left level by level
// ends in HTML again.
TEST(SplitDeepPage, IntegrationPointsCloseByTheirEndTags) {
  const size_t levels = 2 * PieceDepth;
  const std::string page = Repeated("<svg><foreignObject>", levels) +
                           Repeated("</foreignObject></svg>", levels) + "<p>end";
  const std::vector<HtmlPiece> pieces = SplitDeepPage(page);
  ASSERT_LT(1u, pieces.size());
  EXPECT_EQ("body", pieces.back().Context);
  EXPECT_EQ(HtmlSpace::Html, pieces.back().Space);
}

}  // namespace
}  // namespace prsloom
