/*
 * Checks how a link on a page resolves to a path in the site, to the page itself, to a climb out
 * of the top or to an external address, and how percent escapes are decoded. Each row of the table
 * goes through ResolveLink, and its one expected string is read as a marker or as the exact path.
 * The tests after it cover fragments, the address kept for external links, and the decoding alone.
 */
#include "site/link_target.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace prsloom {
namespace {

using namespace std::string_literals;

struct LinkCase {
  const char* why;
  const char* page;
  const char* base;  // nullptr: the page has no <base href>
  std::string link;
  const char* want;  // the path, "=" for the page itself, "^" for a climb, "ext" for external
};

// Steps are taken from the folder of the page or of the base, so "../index.html" on
// "sub/page.html" loses "sub/" and gives "index.html". Escaped dots count as steps too:
// "%2e%2E/x.html" on the same page gives "x.html".
const LinkCase LinkCases[] = {
    {"beside the page", "sub/page.html", nullptr, "other.html", "sub/other.html"},
    {"from the top", "sub/page.html", nullptr, "/img/a.png", "img/a.png"},
    {"a step up", "sub/page.html", nullptr, "../index.html", "index.html"},
    {"\".\" is the page's folder", "sub/page.html", nullptr, ".", "sub/"},
    {"\"./\" too", "page.html", nullptr, "./", ""},
    {"\"..\" names a folder", "a/b/page.html", nullptr, "..", "a/"},
    {"\"\\\" is \"/\"", "page.html", nullptr, "sub\\page.html", "sub/page.html"},
    {"\"\\\" climbs as \"/\"", "sub/page.html", nullptr, "..\\x.html", "x.html"},
    {"out of the top and back", "index.html", nullptr, "../out/x.html", "^"},
    {"%2e%2e is \"..\"", "sub/page.html", nullptr, "%2e%2E/x.html", "x.html"},
    {"%2e%2e above the top", "page.html", nullptr, ".%2e/x.html", "^"},
    {"decoded after the steps", "page.html", nullptr, "a%20b/c%2Fd.html", "a b/c/d.html"},
    {"query and fragment dropped", "page.html", nullptr, "x.html?a=1#f", "x.html"},
    {"\"\\\" in the query stays", "page.html", nullptr, "x.html?a\\b", "x.html"},
    {"only a fragment", "sub/page.html", nullptr, "#top", "="},
    {"only a query", "sub/page.html", nullptr, "?q=1", "="},
    {"tabs and line ends dropped", "page.html", nullptr, " \tx\n.ht\rml \x01", "x.html"},
    {"a scheme", "page.html", nullptr, "https://example.com/x", "ext"},
    {"a scheme spelt with line ends", "page.html", nullptr, "java\nscript:go()", "ext"},
    {"a host", "page.html", nullptr, "//cdn.example/x.js", "ext"},
    {"a host spelt with \"\\\"", "page.html", nullptr, "\\\\cdn.example/x.js", "ext"},
    {"a colon after a \"/\" is a path", "page.html", nullptr, "./a:b.html", "a:b.html"},
    {"a base folder", "sub/page.html", "/docs/", "x.html", "docs/x.html"},
    {"a relative base", "sub/page.html", "../docs/", "x.html", "docs/x.html"},
    {"a base file", "page.html", "/docs/intro.html", "x.html", "docs/x.html"},
    {"a fragment goes to the base", "page.html", "/docs/", "#part", "docs/"},
    {"a base that climbs", "page.html", "../", "x.html", "^"},
    {"a base elsewhere makes all external", "page.html", "https://example.com/", "x.html", "ext"},
    {"an empty base is the page", "sub/page.html", "", "#f", "="},
    {"a link from the top ignores the base", "page.html", "/docs/", "/x.html", "x.html"},
};

TEST(ResolveLink, Cases) {
  for (const LinkCase& c : LinkCases) {
    SCOPED_TRACE(c.why);
    // A missing base goes in as false with an empty string, because a base that is present but
    // empty is a row of its own.
    const LinkTarget target =
        ResolveLink(c.page, c.base != nullptr, c.base == nullptr ? "" : c.base, c.link);
    const std::string want = c.want;
    EXPECT_EQ(want == "ext", target.External);
    // An external row says nothing of the other fields, so they stay unchecked.
    if (target.External) continue;
    EXPECT_EQ(want == "^", target.Climbs);
    EXPECT_EQ(want == "=", target.SameDocument);
    // Both flags were compared for this row too, so a plain path must come with neither set.
    if (want != "^" && want != "=") {
      EXPECT_EQ(want, target.Path);
    }
  }
}

TEST(ResolveLink, FragmentsAreDecoded) {
  const LinkTarget target = ResolveLink("p.html", false, "", "x.html#caf%C3%A9%20menu");
  EXPECT_TRUE(target.HasFragment);
  // C3 A9 are the two UTF-8 bytes of one letter; the fragment comes back without its "#".
  EXPECT_EQ("caf\xc3\xa9 menu", target.Fragment);
  EXPECT_FALSE(ResolveLink("p.html", false, "", "x.html").HasFragment);
  EXPECT_EQ("https://a.example/x#y",
            ResolveLink("p.html", false, "", " https://a.example/x#y").Address);
  // A backslash is "/" in the path of an address of the web, not in its
  // query or fragment, nor in other schemes.
  const std::pair<const char*, const char*> webAddresses[] = {
      {"https:\\\\a.example\\x/y?q=\\#\\", "https://a.example/x/y?q=\\#\\"},
      {"HTTP:\\\\a.example\\x", "HTTP://a.example/x"},
      {"\\\\cdn.example\\x.js", "//cdn.example/x.js"},
      {"mailto:a\\b", "mailto:a\\b"},
  };
  for (const auto& [link, want] : webAddresses)
    EXPECT_EQ(want, ResolveLink("p.html", false, "", link).Address);
  const LinkTarget below = ResolveLink("p.html", true, "https://b.example/d/", "x.html");
  // Under a base on another host the link is not joined to it: the relative part and the base are
  // handed back apart.
  EXPECT_EQ("x.html", below.Address);
  EXPECT_EQ("https://b.example/d/", below.BaseAddress);
}

TEST(PercentDecoded, Cases) {
  EXPECT_EQ("a b", PercentDecoded("a%20b"));
  // Neither "%zz" nor "%2" has two hex digits after the sign, so both stay as written.
  EXPECT_EQ("%zz%2", PercentDecoded("%zz%2"));
  // The s suffix keeps the NUL; a plain literal would compare as an empty string.
  EXPECT_EQ("\0x"s, PercentDecoded("%00x"));
  EXPECT_EQ("\xff", PercentDecoded("%fF"));
}

}  // namespace
}  // namespace prsloom
