// Making pages: the file is created before the template is read, filtered by
// the options, written whole; the "~" directive and pages to standard output.
#include "pages/page_maker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "text/run_state.h"
#include "pages/output_filters.h"
#include "pages/template.h"
#include "test_support.h"
#include "text/disk.h"
#include "text/fatal_stop.h"
#include "vars/var_table.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

TEST_F(RunTest, MakePageWritesTheExpandedTemplateExactly) {
  WriteFile("page.tpl", "<P>  ^t^\r\n\r\n  x\x1a\0\xff"s);
  SetVar("t", "Title  ");
  State.NestDepth = 0;
  MakePage("page.tpl", "index.html");
  EXPECT_EQ("<P>  Title  \r\n\r\n  x\x1a\0\xff"s, ReadFile("index.html"));
  EXPECT_EQ(Log({" Making index.html ...", "  Processing page.tpl ..."}), out_);
  EXPECT_EQ(0, State.NestDepth);
}

TEST_F(RunTest, MakePageAppliesTheOptions) {
  WriteFile("page.tpl", "<P CLASS=A>  one  \r\n   <B>two</B>\r\n");
  struct Case {
    unsigned char level;
    bool lower;
    std::string want;
  };
  const Case cases[] = {
      {0, false, "<P CLASS=A>  one  \r\n   <B>two</B>\r\n"},
      {1, false, "<P CLASS=A> one \r\n<B>two</B>\r\n"},
      {2, false, "<P CLASS=A> one <B>two</B> "},
      {0, true, "<p CLASS=A>  one  \r\n   <b>two</b>\r\n"},
      {2, true, "<p CLASS=A> one <b>two</b> "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + (c.lower ? " lowered" : ""));
    State.CompressLevel = c.level;
    State.LowerTags = c.lower;
    MakePage("page.tpl", "out.html");
    EXPECT_EQ(c.want, ReadFile("out.html"));
  }
}

// The part of a page made before its template's first marker is filtered as
// it is made, the rest once the page is whole: the page is as if filtered whole.
TEST_F(RunTest, MakePageFiltersAPageWithReferencesAsAWhole) {
  // A file name and a value made by the expansion, which the filters must not touch.
  WriteFile("x  y.tpl", "  <EM>inc</EM>  \r\n");
  WriteFile("page.tpl", "<P CLASS=A>  one  <^v^Z>^w^^w^ ~inc~  <B\r\n  ~ <I>x</I>");
  SetVar("v", "  B>  <U");
  SetVar("w", "  <^v^  ");
  SetVar("sp", "x  y");
  SetVar("inc", "^sp^.tpl");
  for (unsigned level = 0; level <= 2; ++level) {
    for (const bool lower : {false, true}) {
      SCOPED_TRACE(std::to_string(level) + (lower ? " lowered" : ""));
      State.CompressLevel = static_cast<unsigned char>(level);
      State.LowerTags = lower;
      MakePage("page.tpl", "out.html");
      State.CompressLevel = 0;
      State.LowerTags = false;
      std::string want = ProcessTemplate("page.tpl");
      ApplyOutputFilters(want, level, lower);
      EXPECT_EQ(want, ReadFile("out.html"));
    }
  }
}

TEST_F(RunTest, MakePageLeavesThePageEmptyOnAnError) {
  WriteFile("bad.tpl", "before ^missing^ after");
  WriteFile("index.html", "old page");
  State.NestDepth = 0;
  EXPECT_THROW(MakePage("bad.tpl", "index.html"), FatalStop);
  EXPECT_EQ("", ReadFile("index.html"));
  EXPECT_EQ(Log({" Making index.html ...", "  Processing bad.tpl ...",
                 "  bad.tpl: Undeclared var (missing)"}),
            out_);
}

TEST_F(RunTest, MakePageWithAMissingTemplateCreatesThePage) {
  EXPECT_THROW(MakePage("none.tpl", "new.html"), FatalStop);
  EXPECT_TRUE(Exists("new.html"));
  EXPECT_EQ("", ReadFile("new.html"));
  EXPECT_EQ(Log({"Making new.html ...", " Processing none.tpl ...", " File not found: none.tpl"}),
            out_);
}

TEST_F(RunTest, MakePageThatCannotBeCreatedReadsNoTemplate) {
  WriteFile("page.tpl", "x");
  try {
    MakePage("page.tpl", "no/such/folder.html");
    FAIL() << "the failed create went unnoticed";
  } catch (const FatalStop& stop) {
    EXPECT_NE(std::string::npos, stop.report.find("no/such/folder.html")) << stop.report;
  }
  EXPECT_EQ(Log({"Making no/such/folder.html ..."}), out_);
}

// Whichever call to the operating system fails, the run stops with a report,
// and the page is never left partly written: it holds its old contents (the
// create failed), nothing, or the whole page (the close failed).
TEST_F(RunTest, MakePageEveryFailingCallStops) {
  const std::string page = std::string(200000, 'p') + "^v^";
  WriteFile("big.tpl", page);
  SetVar("v", "end");
  const std::string want = std::string(200000, 'p') + "end";
  EXPECT_GT(MakePageFailingEachCall("big.tpl", want), 3u)
      << "create, open, read and write are all calls";
}

TEST_F(RunTest, MakePageWithAnEmptyNameGoesToStandardOutput) {
  WriteFile("page.tpl", "<B>a  b</B>\r\n");
  State.CompressLevel = 1;
  State.LowerTags = true;
  State.NestDepth = 0;
  MakePage("page.tpl", "");
  EXPECT_EQ(Log({" Making  ...", "  Processing page.tpl ..."}) + "<b>a b</b>\r\n", out_);
}

// A page made again with the bytes it holds is left as it was, time and
// all; a changed one is written in place.
TEST_F(RunTest, MakePageLeavesAnUnchangedPageAlone) {
  struct Case {
    const char* why;
    std::string old;
    bool rewritten;
  };
  const Case cases[] = {
      {"the same bytes", "<p>\r\n\0\xff</p>"s, false},
      {"shorter", "<p>\r\n\0\xff</p> and more"s, true},
      {"longer", "<p>", true},
      {"different", "<p>\r\n\0\xfe</p>"s, true},
  };
  WriteFile("page.tpl", "<p>\r\n\0\xff</p>"s);
  const struct timespec long_ago[2] = {{978307200, 0}, {978307200, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteFile("index.html", c.old);
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, "index.html", long_ago, 0));
    struct stat before;
    ASSERT_EQ(0, ::stat("index.html", &before));
    MakePage("page.tpl", "index.html");
    EXPECT_EQ("<p>\r\n\0\xff</p>"s, ReadFile("index.html"));
    struct stat after;
    ASSERT_EQ(0, ::stat("index.html", &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(c.rewritten, after.st_mtim.tv_sec != before.st_mtim.tv_sec);
  }
}

// A template that reads the page being made, under any of its names, finds
// it empty, as when the page was truncated at its creation.
TEST_F(RunTest, MakePageWhoseTemplateReadsThePageFindsItEmpty) {
  struct Case {
    const char* why;
    int (*link)(const char* target, const char* name);
  };
  const Case cases[] = {
      {"its own name", nullptr},
      {"a hard link", ::link},
      {"a symbolic link", ::symlink},
  };
  WriteFile("page.tpl", "[~self~]");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteFile("index.html", "old page");
    ::unlink("alias.html");
    if (c.link != nullptr) {
      ASSERT_EQ(0, c.link("index.html", "alias.html"));
    }
    const std::string self = c.link == nullptr ? "index.html" : "alias.html";
    SetVar("self", self);
    out_.clear();
    MakePage("page.tpl", "index.html");
    EXPECT_EQ("[]", ReadFile("index.html"));
    EXPECT_EQ(
        Log({"Making index.html ...", " Processing page.tpl ...", "  Processing " + self + " ..."}),
        out_);
  }
}

// Files that cannot be compared as they are written take the plain way: a
// page that can only be written, a pipe, a device.
TEST_F(RunTest, MakePageOverFilesThatAreNotReadable) {
  WriteFile("page.tpl", "new page");
  WriteFile("locked.html", "old page");
  ASSERT_EQ(0, ::chmod("locked.html", 0200));
  MakePage("page.tpl", "locked.html");
  ASSERT_EQ(0, ::chmod("locked.html", 0600));
  EXPECT_EQ("new page", ReadFile("locked.html"));

  ASSERT_EQ(0, ::mkfifo("pipe.html", 0600));
  const int reader = ::open("pipe.html", O_RDONLY | O_NONBLOCK);
  ASSERT_LE(0, reader);
  MakePage("page.tpl", "pipe.html");
  char got[32];
  const auto size = ::read(reader, got, sizeof got);
  ::close(reader);
  EXPECT_EQ("new page", std::string(got, size > 0 ? static_cast<std::size_t>(size) : 0));

  MakePage("page.tpl", "/dev/null");
}

struct DirectiveCase {
  const char* why;
  std::string line;
  std::string log;   // of the directive, run at depth -1
  std::string page;  // the name of the file made
};

const DirectiveCase DirectiveCases[] = {
    {"template and output", "~page.tpl>index.html",
     Log({"Making index.html ...", " Processing page.tpl ..."}), "index.html"},
    {"both names expanded", "~^t^>^o^.html",
     Log({"Making out.html ...", " Processing page.tpl ..."}), "out.html"},
    {"the first > separates", "~page.tpl>a>b", Log({"Making a>b ...", " Processing page.tpl ..."}),
     "a>b"},
    {"blanks belong to the names", "~page.tpl> x ",
     Log({"Making  x  ...", " Processing page.tpl ..."}), " x "},
};

TEST_F(RunTest, RunPageDirectiveNames) {
  WriteFile("page.tpl", "P");
  SetVar("t", "page.tpl");
  SetVar("o", "out");
  for (const DirectiveCase& c : DirectiveCases) {
    SCOPED_TRACE(c.why);
    out_.clear();
    RunPageDirective("s.mak", c.line);
    EXPECT_EQ(c.log, out_);
    EXPECT_EQ("P", ReadFile(c.page));
  }
}

TEST_F(RunTest, RunPageDirectiveWithoutSeparator) {
  WriteFile("page.tpl", "P");
  EXPECT_THROW(RunPageDirective("s.mak", "~page.tpl"), FatalStop);
  EXPECT_EQ(Log({"Making ~page.tpl ...", " Processing  ...", " File not found: "}), out_);
  EXPECT_EQ("", ReadFile("~page.tpl"));
}

// The output part is cut to 1000 characters before its expansion: here the
// cut falls inside the closing reference.
TEST_F(RunTest, RunPageDirectiveOutputNameStopsAtMaxFieldLen) {
  SetVar("s", "x");
  EXPECT_THROW(RunPageDirective("s.mak", "~page.tpl>" + std::string(998, 'y') + "^s^"), FatalStop);
  EXPECT_EQ(Log({"s.mak: Unterminated var reference"}), out_);
}

TEST_F(RunTest, RunPageDirectiveWithEmptyOutputGoesToStandardOutput) {
  WriteFile("page.tpl", "P\r\n");
  RunPageDirective("s.mak", "~page.tpl>");
  EXPECT_EQ(Log({"Making  ...", " Processing page.tpl ..."}) + "P\r\n", out_);
}

TEST_F(RunTest, RunPageDirectiveExpandsTheOutputNameFirst) {
  State.NestDepth = 0;
  EXPECT_THROW(RunPageDirective("s.mak", "~^tpl^>^out^"), FatalStop);
  EXPECT_EQ(Log({"s.mak: Undeclared var (out)"}), out_);
  SetVar("out", "o.html");
  out_.clear();
  EXPECT_THROW(RunPageDirective("s.mak", "~^tpl^>^out^"), FatalStop);
  EXPECT_EQ(Log({"s.mak: Undeclared var (tpl)"}), out_);
  EXPECT_FALSE(Exists("o.html")) << "the page is made only after both names";
}

}  // namespace
}  // namespace prsloom
