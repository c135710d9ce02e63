/*
 * Builds a small site on disk and puts requests straight to AnswerRequest, without a server or a
 * socket. The tests look at the status, headers and body source of the HttpResponse; where the
 * bytes matter, BodyOf sends the response through PlanBody and ReadPlanned to get what a client
 * would receive. The fixture opens the root once and shares it through site_, and the build number
 * passed with a request shows up in the reload script and in the tags of pages.
 */
#include "serve/site_handler.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "serve/body_plan.h"
#include "serve/reload_script.h"
#include "test_support.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

// A site under "root/" in the test's folder, with a secret beside it.
class SiteTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    MakeFolder("root");
    MakeFolder("root/out");
    MakeFolder("root/empty");
    WriteFile("root/out/index.html", "<html><body><p>hi</p></body></html>");
    WriteFile("root/out/site.css", "p{color:red}");
    WriteFile("root/a b.txt", "blank");
    WriteFile("secret.txt", "secret");
    ASSERT_EQ(0, symlink("../secret.txt", "root/out/leak.txt"));
    // This link leads from inside the root to the folder above it, where secret.txt lies, so that
    // "/up/secret.txt" names a file that exists but must not be reached.
    ASSERT_EQ(0, symlink("..", "root/up"));
    ASSERT_EQ(0, symlink("site.css", "root/out/inside.css"));
    char* real = realpath("root", nullptr);
    root_ = real;
    // realpath allocates its result, so it is freed once root_ has its copy.
    free(real);
    site_ = OpenSite(root_, "127.0.0.1", false);
    ASSERT_LE(0, site_.RootFd);
  }

  void TearDown() override {
    close(site_.RootFd);
    RunTest::TearDown();
  }

  HttpResponse Get(const std::string& target, HeaderList headers = {}) {
    // The 7 is the build number that tests using Get expect again in ReloadScript(7). No Host
    // header is sent unless the test gives one.
    return AnswerRequest({"GET", target, std::move(headers)}, site_, 7);
  }

  std::string root_;
  SiteConfig site_;
};

// The bytes that go out as the body of `response` (taken from it).
std::string BodyOf(HttpResponse response) {
  // PlanBody takes a pointer and may change the response, which is why BodyOf has its own copy and
  // the caller's stays usable.
  BodyPlan plan = PlanBody(&response, "frame");
  std::string body(plan.Size, '\0');
  for (uint64_t at = 0; at < plan.Size;) {
    // One call may give fewer bytes than asked for, so the loop goes on from `at`. An error or an
    // early end gives a text that no test expects, instead of looping forever.
    ssize_t got = ReadPlanned(plan, at, body.data() + at, body.size() - at);
    if (got <= 0) return "(unreadable)";
    at += static_cast<uint64_t>(got);
  }
  return body;
}

std::string HeaderOf(const HttpResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.Headers)
    if (key == name) return value;
  return std::string();
}

struct TargetCase {
  const char* why;
  std::string target;
  int status;
};

// Refused targets get the same 404 as missing files. Dot segments are refused, not resolved:
// "/out/../a%20b.txt" would end at a file inside the root and still gives 404. The checks hold for
// the decoded name too, so %2e counts as a dot, and %00 must not cut the name short to the
// existing site.css.
const TargetCase TargetCases[] = {
    {"a page", "/out/index.html", 200},
    {"a folder with a slash serves its index", "/out/", 200},
    {"a folder without one is redirected", "/out", 301},
    {"a folder without index.html", "/empty/", 404},
    {"a query is no part of the name", "/out/site.css?v=2", 200},
    {"an encoded blank", "/a%20b.txt", 200},
    {"a link that stays inside", "/out/inside.css", 200},
    {"missing", "/out/none.html", 404},
    {"dot dot", "/../secret.txt", 404},
    {"dot dot inside", "/out/../a%20b.txt", 404},
    {"encoded dots", "/%2e%2e/secret.txt", 404},
    {"encoded dots, upper case", "/%2E%2E/secret.txt", 404},
    {"one dot", "/./out/site.css", 404},
    {"encoded slash", "/out%2fsite.css", 404},
    {"backslash", "/out\\site.css", 404},
    {"encoded backslash", "/..%5csecret.txt", 404},
    {"NUL", "/out/site.css%00.html", 404},
    {"a broken escape", "/out/site.css%2", 404},
    {"an absolute URL", "http://127.0.0.1/out/site.css", 404},
    {"an asterisk", "*", 404},
    {"a link out of the root", "/out/leak.txt", 404},
    {"a link to the parent folder", "/up/secret.txt", 404},
    {"the root has no index", "/", 404},
};

TEST_F(SiteTest, TargetsInsideAndOutsideTheRoot) {
  for (const TargetCase& c : TargetCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.status, Get(c.target).Status);
  }
}

TEST_F(SiteTest, DottedNamesAreServedOnlyWhenAsked) {
  MakeFolder("root/.git");
  WriteFile("root/.git/config", "x");
  WriteFile("root/out/.env", "x");
  // The link has a plain name but ends at a dotted one, so looking at the requested name alone
  // would not be enough to refuse it.
  ASSERT_EQ(0, symlink(".env", "root/out/env.txt"));
  for (const char* target : {"/.git/config", "/out/.env", "/out/%2eenv", "/out/env.txt"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(404, Get(target).Status);
    // The copy differs only in Dotfiles and uses the same RootFd, which TearDown closes.
    SiteConfig open = site_;
    open.Dotfiles = true;
    EXPECT_EQ(200, AnswerRequest({"GET", target, {}}, open, 1).Status);
  }
}

TEST_F(SiteTest, ForeignHostsAreRefused) {
  // The last field is the port that the Host must name.
  HttpRequest request{"GET", "/out/site.css", {{"Host", "127.0.0.1:8437"}}, 8437};
  EXPECT_EQ(200, AnswerRequest(request, site_, 1).Status);
  request.Headers = {{"Host", "attacker.example:8437"}};
  EXPECT_EQ(421, AnswerRequest(request, site_, 1).Status);
  // The event stream is refused in the same way, so the host must be checked before the target
  // picks the kind of answer.
  request.Target = "/__prsloom/events";
  EXPECT_EQ(421, AnswerRequest(request, site_, 1).Status);
}

TEST_F(SiteTest, RangesOfFilesAndPages) {
  // Both ends of a range are included: 2-4 is three bytes, and Last is 4.
  HttpResponse part = Get("/out/site.css", {{"Range", "bytes=2-4"}});
  EXPECT_EQ(206, part.Status);
  ASSERT_EQ(1u, part.Ranges.size());
  EXPECT_EQ(4u, part.Ranges[0].Last);
  HttpResponse none = Get("/out/site.css", {{"Range", "bytes=50-"}});
  EXPECT_EQ(416, none.Status);
  EXPECT_EQ("bytes */12", HeaderOf(none, "Content-Range"));
  // A page's ranges are of the bytes served, the script included.
  HttpResponse page = Get("/out/index.html", {{"Range", "bytes=-10"}});
  ASSERT_EQ(206, page.Status);
  // A range of "-10" means the last ten bytes, and its start is counted from the size with the
  // script in it. Counted from the file's own size it would begin too early.
  EXPECT_EQ(BodySize(page) - 10, page.Ranges[0].First);
  EXPECT_EQ("dy></html>", BodyOf(page));
  // If-Range with another version: the whole file.
  EXPECT_EQ(200, Get("/out/site.css", {{"Range", "bytes=2-4"}, {"If-Range", "\"old\""}}).Status);
  std::string etag = HeaderOf(part, "ETag");
  EXPECT_EQ(206, Get("/out/site.css", {{"Range", "bytes=2-4"}, {"If-Range", etag}}).Status);
}

TEST_F(SiteTest, PagesGetTheScriptAndOtherFilesTheirBytes) {
  HttpResponse page = Get("/out/index.html");
  EXPECT_EQ("text/html", page.ContentType);
  EXPECT_EQ("<html><body><p>hi</p>" + ReloadScript(7) + "</body></html>", BodyOf(page));
  HttpResponse style = Get("/out/site.css");
  EXPECT_EQ("text/css", style.ContentType);
  EXPECT_EQ("p{color:red}", BodyOf(style));
  // The doubled slash must shrink to one in Location: a browser would take "//out/" for a host
  // named out. The query is kept.
  HttpResponse moved = Get("//out?x=1");
  ASSERT_EQ(301, moved.Status);
  EXPECT_EQ((HeaderList{{"Location", "/out/?x=1"}}), moved.Headers);
}

TEST_F(SiteTest, ConditionalRequests) {
  HttpResponse first = Get("/out/site.css");
  std::string etag = HeaderOf(first, "ETag");
  std::string modified = HeaderOf(first, "Last-Modified");
  ASSERT_FALSE(etag.empty());
  // Header names match in any case, as the lower-case one shows. The next check has the tag second
  // in a list and marked weak with W/, and it still matches.
  EXPECT_EQ(304, Get("/out/site.css", {{"if-none-match", etag}}).Status);
  EXPECT_EQ(304, Get("/out/site.css", {{"If-None-Match", "\"x\", W/" + etag}}).Status);
  EXPECT_EQ(200, Get("/out/site.css", {{"If-None-Match", "\"x\""}}).Status);
  EXPECT_EQ(304, Get("/out/site.css", {{"If-Modified-Since", modified}}).Status);
  EXPECT_EQ(200,
            Get("/out/site.css", {{"If-Modified-Since", "Thu, 01 Jan 1970 00:00:00 GMT"}}).Status);
  // A date that cannot be read is ignored and the file is sent in full, rather than the request
  // being refused.
  EXPECT_EQ(200, Get("/out/site.css", {{"If-Modified-Since", "yesterday"}}).Status);
  EXPECT_EQ(200,
            Get("/out/site.css", {{"If-Modified-Since", "Fri, 01 Jan 2x99 00:00:00 GMT"}}).Status);
  // A date in the future says nothing: the file is sent.
  EXPECT_EQ(200,
            Get("/out/site.css", {{"If-Modified-Since", "Fri, 01 Jan 2100 00:00:00 GMT"}}).Status);
  // A page's tag names the build too: after a new build it is sent again.
  std::string pageTag = HeaderOf(Get("/out/index.html"), "ETag");
  HttpRequest again{"GET", "/out/index.html", {{"If-None-Match", pageTag}}};
  // Get asked for the page under build 7, so the same number gives 304. Under build 8 the file is
  // unchanged, but the script in the page is not, so a 304 would leave the browser with the old
  // one.
  EXPECT_EQ(304, AnswerRequest(again, site_, 7).Status);
  EXPECT_EQ(200, AnswerRequest(again, site_, 8).Status);
}

TEST_F(SiteTest, OnlyGetAndHeadAreAnswered) {
  EXPECT_EQ(200, AnswerRequest({"HEAD", "/out/site.css", {}}, site_, 1).Status);
  // Methods are case-sensitive in HTTP, so "get" is refused like any unknown method.
  for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "get"}) {
    SCOPED_TRACE(method);
    HttpResponse refused = AnswerRequest({method, "/out/site.css", {}}, site_, 1);
    EXPECT_EQ(405, refused.Status);
    EXPECT_EQ("GET, HEAD", HeaderOf(refused, "Allow"));
  }
}

// No file is read whole, a page neither: its script is put in as it is sent.
TEST_F(SiteTest, FilesAndPagesAreSentFromTheFile) {
  const std::string page = "<body>" + std::string(100000, 'x') + "</body>";
  WriteFile("root/big.html", page);
  HttpResponse big = Get("/big.html");
  EXPECT_EQ("", big.Body);
  ASSERT_TRUE(big.BodyFile);
  // BodyFileSize counts the file alone, without the script. InsertAt is an offset into that file:
  // 6 bytes of "<body>" and 100000 of text put it at 100006, right before the 7 bytes of
  // "</body>".
  EXPECT_EQ(page.size(), big.BodyFileSize);
  EXPECT_EQ(page.size() - 7, big.InsertAt);
  EXPECT_EQ(ReloadScript(7), big.Insert);
  std::string want = page;
  want.insert(page.size() - 7, ReloadScript(7));
  EXPECT_EQ(want, BodyOf(big));
  HttpResponse style = Get("/out/site.css");
  EXPECT_EQ("", style.Body);
  EXPECT_TRUE(style.BodyFile);
  EXPECT_EQ("", style.Insert);
}

TEST_F(SiteTest, OnlyRegularFilesAreServed) {
  ASSERT_EQ(0, mkfifo("root/pipe.html", 0600));  // opening it for reading would wait for a writer
  EXPECT_EQ(404, Get("/pipe.html").Status);
  ASSERT_EQ(0, symlink("/dev/zero", "root/zero.bin"));
  EXPECT_EQ(404, Get("/zero.bin").Status);
}

TEST_F(SiteTest, EventStreamStartsAfterTheBuildOfThePage) {
  HttpResponse stream = Get("/__prsloom/events?after=41");
  EXPECT_TRUE(stream.EventStream);
  EXPECT_EQ(41u, stream.EventsAfter);
  // The number is too large for 64 bits; the stream must start all the same, and the place it
  // starts from is left open here.
  EXPECT_TRUE(Get("/__prsloom/events?after=99999999999999999999999").EventStream);
}

struct TypeCase {
  const char* name;
  const char* type;
};

// Endings match in any case. A dot in a folder's name does not count as one, nor does the dot that
// begins a file's name, so "dir.d/noending" and ".hidden" get the general type for bytes.
const TypeCase TypeCases[] = {
    {"a.html", "text/html"},
    {"A.HTM", "text/html"},
    {"s.css", "text/css"},
    {"app.js", "text/javascript"},
    {"d.json", "application/json"},
    {"i.svg", "image/svg+xml"},
    {"p.png", "image/png"},
    {"p.JPG", "image/jpeg"},
    {"f.woff2", "font/woff2"},
    {"feed.xml", "application/xml"},
    {"feed.rss", "application/rss+xml"},
    {"dir.d/noending", "application/octet-stream"},
    {".hidden", "application/octet-stream"},
};

TEST(ContentTypeOf, ByEnding) {
  for (const TypeCase& c : TypeCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.type, ContentTypeOf(c.name));
  }
}

}  // namespace
}  // namespace prsloom
