// Templates: read whole as bytes, expanded with their own name as context,
// one "Processing" level deeper per file reference.
#include "pages/template.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "run/program.h"
#include "test_support.h"
#include "text/disk.h"
#include "text/fatal_stop.h"
#include "text/mapped_file.h"
#include "text/run_state.h"
#include "vars/var_table.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

TEST_F(RunTest, ProcessTemplateKeepsEveryByte) {
  const std::string bytes =
      "line\r\nnext\rend\n\x1a"
      "after\0\xff"s;
  WriteFile("t.tpl", bytes);
  WriteFile("empty.tpl", "");
  EXPECT_EQ(bytes, ProcessTemplate("t.tpl"));
  EXPECT_EQ("", ProcessTemplate("empty.tpl"));
  EXPECT_EQ(Log({"Processing t.tpl ...", "Processing empty.tpl ..."}), out_);
  EXPECT_EQ(-1, State.NestDepth);
}

TEST_F(RunTest, ProcessTemplateExpands) {
  WriteFile("t.tpl", "<title>^title^</title>\x1a^x^");
  SetVar("title", "Home");
  SetVar("x", "X");
  State.NestDepth = 1;
  EXPECT_EQ("<title>Home</title>\x1aX", ProcessTemplate("t.tpl"));
  EXPECT_EQ(Log({"  Processing t.tpl ..."}), out_);
  EXPECT_EQ(1, State.NestDepth);
}

TEST_F(RunTest, ProcessTemplateMissing) {
  MakeFolder("folder.tpl");
  for (const std::string& name : {"none.tpl"s, "folder.tpl"s, ""s}) {
    SCOPED_TRACE(name);
    out_.clear();
    State.NestDepth = 1;
    EXPECT_THROW(ProcessTemplate(name), FatalStop);
    EXPECT_EQ(Log({"  Processing " + name + " ...", "  File not found: " + name}), out_);
  }
}

TEST_F(RunTest, ProcessTemplateIncludesOneLevelDeeperEach) {
  WriteFile("page.tpl", "<body>~menu~</body>~foot~");
  WriteFile("menu.tpl", "[~item~|~item~]");
  WriteFile("item.tpl", "^n^");
  WriteFile("foot.tpl", "(end)");
  SetVar("menu", "menu.tpl");
  SetVar("item", "item.tpl");
  SetVar("foot", "foot.tpl");
  SetVar("n", "i");
  State.NestDepth = 0;
  EXPECT_EQ("<body>[i|i]</body>(end)", ProcessTemplate("page.tpl"));
  EXPECT_EQ(
      Log({" Processing page.tpl ...", "  Processing menu.tpl ...", "   Processing item.tpl ...",
           "   Processing item.tpl ...", "  Processing foot.tpl ..."}),
      out_);
  EXPECT_EQ(0, State.NestDepth);
}

TEST_F(RunTest, ProcessTemplateErrorNamesTheIncludedTemplate) {
  WriteFile("page.tpl", "~menu~");
  WriteFile("menu.tpl", "ok\n^missing^");
  SetVar("menu", "menu.tpl");
  State.NestDepth = 1;
  EXPECT_THROW(ProcessTemplate("page.tpl"), FatalStop);
  EXPECT_EQ(Log({"  Processing page.tpl ...", "   Processing menu.tpl ...",
                 "   menu.tpl: Undeclared var (missing)"}),
            out_);
}

// A template that includes itself starts a new count each time, so it is the
// nesting limit that ends it: no start line at depth 256.
TEST_F(RunTest, ProcessTemplateIncludingItselfStopsAtTheNestingLimit) {
  WriteFile("loop.tpl", "x~again~");
  SetVar("again", "loop.tpl");
  EXPECT_THROW(ProcessTemplate("loop.tpl"), FatalStop);
  std::string want;
  for (std::size_t depth = 0; depth <= 255; ++depth) {
    want += std::string(depth, ' ') + "Processing loop.tpl ...\r\n";
  }
  want += std::string(255, ' ') + "Nesting too deep: loop.tpl\r\n";
  EXPECT_EQ(want, out_);
}

// A cycle through a value and a template: each template's expansion starts its
// own count, so the value may be entered again there.
TEST_F(RunTest, ProcessTemplateCycleThroughAValue) {
  WriteFile("a.tpl", "^wrap^");
  SetVar("wrap", "<~file~>");
  SetVar("file", "a.tpl");
  State.NestDepth = 250;
  EXPECT_THROW(ProcessTemplate("a.tpl"), FatalStop);
  std::string want;
  for (std::size_t depth = 251; depth <= 255; ++depth) {
    want += std::string(depth, ' ') + "Processing a.tpl ...\r\n";
  }
  want += std::string(255, ' ') + "Nesting too deep: a.tpl\r\n";
  EXPECT_EQ(want, out_);
}

TEST_F(RunTest, ProcessTemplateReadFailureIsReported) {
  WriteFile("t.tpl", "abc");
  FailIoCall(2, EIO);  // the open succeeds, the read fails
  try {
    ProcessTemplate("t.tpl");
    FAIL() << "the failed read went unnoticed";
  } catch (const FatalStop& stop) {
    EXPECT_NE(std::string::npos, stop.report.find("t.tpl")) << stop.report;
  }
  EXPECT_EQ(Log({"Processing t.tpl ..."}), out_);
}

// A large template is read a piece at a time and searched for markers as it
// comes: a marker only in a later piece, or on the edge of one, still counts.
TEST_F(RunTest, ProcessTemplateLargeReadInPieces) {
  constexpr std::size_t Piece = 1 << 20;
  SetVar("v", "V");
  struct Case {
    const char* why;
    std::string text, want;
  };
  const Case cases[] = {
      {"no marker: the bytes as they are", std::string(5 * Piece + 3, 'a') + "\0\xff"s,
       std::string(5 * Piece + 3, 'a') + "\0\xff"s},
      {"marker only in the last piece", std::string(5 * Piece, 'a') + "^v^",
       std::string(5 * Piece, 'a') + "V"},
      {"reference across two pieces", std::string(Piece - 1, 'a') + "^v^b",
       std::string(Piece - 1, 'a') + "Vb"},
      {"marker first, then pieces without", "~" + std::string(3 * Piece, 'c'),
       "~" + std::string(3 * Piece, 'c')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteFile("big.tpl", c.text);
    EXPECT_EQ(c.want, ProcessTemplate("big.tpl"));
  }
}

// Another process changes the template over and over while pages are made
// from it: in place (cut to nothing or to half, then written over from the
// start) or by renaming a new version onto it. Every run must end well. In
// place, a page holds a prefix at most as long made of the two versions'
// bytes ("a", "b"), or zeros where the system shows a part being cut off and
// written again; by rename, a page is exactly one version or the other. The
// template is large enough to be mapped, so a cut falls under the mapping: a
// template that has read another one meanwhile may stop the run then, with
// its page left empty, but never gives other bytes.
struct RewriteCase {
  const char* why;
  bool byRename;
  const char* lead;  // the template's first bytes, before the run of one letter
};

void RewriteForever(const std::string* versions, bool byRename) {
  const std::size_t size = versions[0].size();
  for (unsigned round = 0;; ++round) {
    const std::string& text = versions[round % 2];
    const int fd = ::open(byRename ? "t.new" : "t.tpl",
                          byRename ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY, 0644);
    if (fd < 0) ::_exit(1);
    const std::size_t keep = byRename || round % 3 == 2 ? size : round % 3 == 0 ? 0 : size / 2;
    if (keep < size && ::ftruncate(fd, static_cast<off_t>(keep)) != 0) ::_exit(1);
    if (::pwrite(fd, text.data(), size, 0) != static_cast<ssize_t>(size)) ::_exit(1);
    ::close(fd);
    if (byRename && ::rename("t.new", "t.tpl") != 0) ::_exit(1);
  }
}

TEST_F(RunTest, TemplateRewrittenWhileReadGivesOnlyItsBytes) {
  constexpr std::size_t Size = 6 << 20;  // several pieces, mapped, huge pages advised
  static_assert(Size >= MapMinimum);
  WriteFile("site.var", "x=a\nf=f.tpl\n");
  WriteFile("f.tpl", "a");
  WriteFile("all.mak", "%site.var\n~t.tpl>page.html\n");
  for (const RewriteCase& c :
       {RewriteCase{"in place", false, ""}, RewriteCase{"by rename", true, ""},
        RewriteCase{"in place, with a reference", false, "^x^"},
        RewriteCase{"in place, with a file reference", false, "~f~"}}) {
    SCOPED_TRACE(c.why);
    const std::string lead = c.lead;
    const std::string versions[] = {lead + std::string(Size - lead.size(), 'a'),
                                    lead + std::string(Size - lead.size(), 'b')};
    WriteFile("t.tpl", versions[0]);
    const pid_t writer = ::fork();
    ASSERT_NE(-1, writer);
    if (writer == 0) RewriteForever(versions, c.byRename);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    int runs = 0;
    // A few runs however slow the build (sanitizers), then as many as a second allows.
    while (runs < 5 || (runs < 200 && std::chrono::steady_clock::now() < deadline)) {
      ++runs;
      ResetRunState();
      const int status = RunProgram({"all.mak"});
      const std::string page = ReadFile("page.html");
      if (status != 0 && lead == "~f~") {
        ASSERT_EQ("", page) << "run " << runs;
      } else if (c.byRename) {
        ASSERT_EQ(0, status) << out_;
        ASSERT_TRUE(page == versions[0] || page == versions[1]) << "run " << runs;
      } else {
        ASSERT_EQ(0, status) << out_;
        ASSERT_LE(page.size(), Size);
        ASSERT_EQ(std::string::npos, page.find_first_not_of("ab\0"s)) << "run " << runs;
      }
      out_.clear();
    }
    ::kill(writer, SIGKILL);
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the writer failed";
  }
}

}  // namespace
}  // namespace prsloom
