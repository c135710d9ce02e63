/*
 * Checks two steps towards knowing a site's own addresses: SiteAddressOf reads the site's address
 * out of the bytes of a variable file, and OwnAddressPath tells whether an address lies below such
 * a site and which path is then left. Each has a table run by one loop, and a path left over
 * starts with "/" even where the address was the bare folder.
 */
#include "site/own_address.h"

#include <gtest/gtest.h>

#include <string>

namespace prsloom {
namespace {

using namespace std::string_literals;

struct SiteVarCase {
  const char* why;
  // A std::string rather than a pointer, so that the row with a NUL byte reaches the parser whole.
  std::string bytes;
  std::string want;
};

// An empty want means no usable address. The last line that sets the name decides, even when it
// only refers to another variable: the earlier address is then dropped, not kept as a fallback.
const SiteVarCase SiteVarCases[] = {
    {"the blog's line", "site_name=Bees\r\nsite_url=https://bees.example/\r\n",
     "https://bees.example/"},
    {"LF line ends, the last line set wins", "site_url=https://a.example/\nsite_url:=https://b.example/",
     "https://b.example/"},
    {"no such line", "site_name=Bees\r\n", ""},
    {"a longer name is another variable", "site_url_old=https://old.example/\r\n", ""},
    {"a comment", "; site_url=https://bees.example/\r\n", ""},
    {"inside a multi-line value", "$note\r\nsite_url=https://x.example/\r\n$\r\n", ""},
    {"after a multi-line value", "$note\r\nx\r\n$\r\nsite_url=https://y.example/\r\n",
     "https://y.example/"},
    {"a value that refers to another is not known here",
     "host=bees.example\r\nsite_url=https://^host^/\r\n", ""},
    {"a later line that refers to another forgets the first",
     "site_url=https://a.example/\r\nsite_url=~url.txt~\r\n", ""},
    {"\":=\" splits before \"=\"", "site_url:=https://a.example/?q=1\r\n", "https://a.example/?q=1"},
    {"a NUL and a Ctrl-Z stay bytes of the line", "site_url=https://a.example/\0\x1a"s,
     "https://a.example/\0\x1a"s},
};

TEST(SiteAddressOf, Cases) {
  for (const SiteVarCase& c : SiteVarCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, SiteAddressOf(c.bytes));
  }
}

struct OwnCase {
  const char* why;
  std::string address, site;
  bool own;
  std::string path;
};

const OwnCase OwnCases[] = {
    {"a page of the site", "https://bees.example/2025/a.html", "https://bees.example/", true,
     "/2025/a.html"},
    {"the site's top", "https://bees.example/", "https://bees.example/", true, "/"},
    {"http for an https site", "http://bees.example/a.html", "https://bees.example/", true,
     "/a.html"},
    {"a query stays", "https://bees.example/a.html?x=1", "https://bees.example/", true,
     "/a.html?x=1"},
    {"below a site in a folder", "https://host.example/blog/a.html", "https://host.example/blog/",
     true, "/a.html"},
    {"the folder itself, without its slash", "https://host.example/blog",
     "https://host.example/blog/", true, "/"},
    {"a query on the folder", "https://host.example/blog?x", "https://host.example/blog/", true,
     "/?x"},
    {"beside the site's folder", "https://host.example/blogger/a.html",
     "https://host.example/blog/", false, ""},
    {"above the site's folder", "https://host.example/a.html", "https://host.example/blog/", false,
     ""},
    {"a host that begins with the site's", "https://bees.example.net/a", "https://bees.example/",
     false, ""},
    {"another port", "https://bees.example:8443/a", "https://bees.example/", false, ""},
    {"another scheme", "ftp://bees.example/a", "https://bees.example/", false, ""},
    {"a site address of no http scheme", "https://bees.example/a", "bees.example/", false, ""},
};

TEST(OwnAddressPath, Cases) {
  for (const OwnCase& c : OwnCases) {
    SCOPED_TRACE(c.why);
    std::string path;
    EXPECT_EQ(c.own, OwnAddressPath(c.address, c.site, &path));
    // After a refusal the path is left unchecked, so nothing here fixes what it then holds.
    if (c.own) {
      EXPECT_EQ(c.path, path);
    }
  }
}

}  // namespace
}  // namespace prsloom
