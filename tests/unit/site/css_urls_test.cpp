/*
 * Runs a table of small style sheets through CssUrls and compares the addresses found, and where
 * each begins, with the expected ones. The cases cover quoting, blanks, escapes, letter case, and
 * text that only looks like an address.
 */
#include "site/css_urls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace prsloom {
namespace {

struct UrlCase {
  const char* why;
  std::string css;
  std::vector<std::string> urls;
  // Pairs with urls by index. An offset counts bytes from the start of css to the address itself,
  // past the quote or blank: in a{b:url( x.png )} the x is byte 9.
  std::vector<size_t> offsets;
};

const UrlCase UrlCases[] = {
    {"bare, with blanks inside the parentheses", "a{b:url( x.png )}", {"x.png"}, {9}},
    {"quoted, either quote", "a{b:url('x.png') url(\"y.png\")}", {"x.png", "y.png"}, {9, 22}},
    {"any letter case", "a{b:URL(x.png)}", {"x.png"}, {8}},
    {"@import with a string and with url()", "@import \"a.css\";\n@import url(b.css);",
     {"a.css", "b.css"}, {9, 29}},
    {"a comment hides a url", "/* url(no.png) */ a{b:url(yes.png)}", {"yes.png"}, {26}},
    {"a string hides a url", "a::after{content:\"url(no.png)\"} b{c:url(y)}", {"y"}, {40}},
    {"an escape is undone", "a{b:url('x\\'y.png')}", {"x'y.png"}, {9}},
    {"part of a longer name is no url", "a{b:myurl(x)}", {}, {}},
    {"a caret and a tilde mean nothing", "a[href^=\"http\"]{b:url(~x.png)}", {"~x.png"}, {22}},
    {"an unclosed url runs to the end", "a{b:url(x", {"x"}, {8}},
    {"an unclosed comment ends the scan", "/* url(x)", {}, {}},
};

TEST(CssUrls, Cases) {
  for (const UrlCase& c : UrlCases) {
    SCOPED_TRACE(c.why);
    std::vector<std::string> urls;
    std::vector<size_t> offsets;
    // Split into two lists, so a missing or extra url fails the comparison.
    for (const CssUrl& url : CssUrls(c.css)) {
      urls.push_back(url.Url);
      offsets.push_back(url.Offset);
    }
    EXPECT_EQ(c.urls, urls);
    EXPECT_EQ(c.offsets, offsets);
  }
}

}  // namespace
}  // namespace prsloom
