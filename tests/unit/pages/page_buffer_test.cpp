// A page made in pieces: whatever the size of a piece, the page and the log
// are those of the page made whole, a stop leaves it empty, and a template
// that reads the page while it is made reads it empty.
#include "pages/page_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/run_state.h"
#include "pages/output_filters.h"
#include "pages/page_maker.h"
#include "pages/template.h"
#include "test_support.h"
#include "text/console.h"
#include "text/fatal_stop.h"
#include "vars/var_table.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

// Random templates over pieces that matter to the pieces: plain references,
// a value that refers to others and is met again (its expansion is copied
// from the page), a file reference whose name is made by the expansion (cut
// out of the page once made), blanks, line ends and tags for the filters.
std::vector<std::string> RandomTemplates(unsigned seed, int count) {
  const std::vector<std::string> parts = {"^v^", "^w^", "~inc~", " ", "  ", "\r\n", "\n",
                                          "<",   "B",   "/",     "a", "<P", "x\0"s};
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
  std::uniform_int_distribution<int> length(0, 30);
  std::vector<std::string> texts;
  for (int round = 0; round < count; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += parts[pick(random)];
    texts.push_back(text);
  }
  return texts;
}

class PageInPiecesTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    WriteFile("x  y.tpl", "  <EM>in</EM> ^v^ \r\n  <I>");
    SetVar("v", "  <B");
    SetVar("w", "^v^ z ^v^");
    SetVar("sp", "x  y");
    SetVar("inc", "^sp^.tpl");
  }

  // The page made whole by the template's expansion and the filters, its
  // log indented as under a "Making" line.
  std::string Whole(const std::string& templateName, unsigned level, bool lower) {
    State.NestDepth = 0;
    std::string page = ProcessTemplate(templateName);
    State.NestDepth = -1;
    ApplyOutputFilters(page, level, lower);
    return page;
  }
};

TEST_F(PageInPiecesTest, AnyPieceSizeGivesThePageMadeWhole) {
  for (const std::string& text : RandomTemplates(20270102, 120)) {
    WriteFile("page.tpl", text);
    for (unsigned level = 0; level <= 2; ++level) {
      for (const bool lower : {false, true}) {
        out_.clear();
        const std::string want = Whole("page.tpl", level, lower);
        const std::string log = out_;
        for (const std::size_t piece : {1, 2, 3, 5, 8, 13, 64}) {
          SCOPED_TRACE("level " + std::to_string(level) + (lower ? " /l" : "") + ", pieces of " +
                       std::to_string(piece) + ", template \"" + text + "\"");
          State.PagePiece = piece;
          State.CompressLevel = static_cast<unsigned char>(level);
          State.LowerTags = lower;
          out_.clear();
          MakePage("page.tpl", "out.html");
          ASSERT_EQ(want, ReadFile("out.html"));
          ASSERT_EQ(Log({"Making out.html ..."}) + log, out_);
          out_.clear();
          MakePage("page.tpl", "");  // to standard output, after the log
          ASSERT_EQ(Log({"Making  ..."}) + log + want, out_);
          State.PagePiece = std::size_t{1} << 20;
          State.CompressLevel = 0;
          State.LowerTags = false;
        }
      }
    }
  }
}

// A stop after pieces were written leaves the page empty, new or old, and
// the log as a page made whole leaves it.
TEST_F(PageInPiecesTest, AStopAfterPiecesLeavesThePageEmpty) {
  WriteFile("bad.tpl", std::string(100, 'a') + "^w^ ~inc~ ^missing^");
  for (const bool old : {false, true}) {
    SCOPED_TRACE(old ? "over an old page" : "a new page");
    if (old) WriteFile("out.html", std::string(300, 'o'));
    for (const unsigned level : {0u, 2u}) {
      State.PagePiece = 4;
      State.CompressLevel = static_cast<unsigned char>(level);
      out_.clear();
      EXPECT_THROW(MakePage("bad.tpl", "out.html"), FatalStop);
      EXPECT_EQ("", ReadFile("out.html"));
      EXPECT_EQ(Log({"Making out.html ...", " Processing bad.tpl ...", "  Processing x  y.tpl ...",
                     " bad.tpl: Undeclared var (missing)"}),
                out_);
      State.NestDepth = -1;
      State.InnermostScan = nullptr;  // as a new run starts
    }
  }
}

// The page is created empty before its template is read: a template that is
// the page itself, under its own name or another, reads as empty however
// much of the page was written already.
TEST_F(PageInPiecesTest, ThePageReadWhileItIsMadeIsEmpty) {
  WriteFile("page.tpl", std::string(50, 'p') + "[~self~][~other~]" + std::string(50, 'q'));
  SetVar("self", "out.html");
  SetVar("other", "./out.html");
  const std::string want = std::string(50, 'p') + "[][]" + std::string(50, 'q');
  for (const bool old : {false, true}) {
    for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{7}}) {
      SCOPED_TRACE(std::string(old ? "over an old page" : "a new page") + ", pieces of " +
                   std::to_string(piece));
      if (old) WriteFile("out.html", std::string(400, 'o'));
      State.PagePiece = piece;
      MakePage("page.tpl", "out.html");
      EXPECT_EQ(want, ReadFile("out.html"));
      ResetRunState();
      SetVar("self", "out.html");
      SetVar("other", "./out.html");
    }
  }
}

// The warning about a compressed <pre> names its line and column in the
// whole page, whichever piece it falls in.
TEST_F(PageInPiecesTest, APreInALaterPieceIsPlacedInTheWholePage) {
  WriteFile("page.tpl", "<P>one</P>\r\n  <p>two</p> <pre>  x</pre>\r\n");
  for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{1}, std::size_t{5}}) {
    for (const unsigned level : {1u, 2u}) {
      SCOPED_TRACE("level " + std::to_string(level) + ", pieces of " + std::to_string(piece));
      ResetRunState();
      State.Explain = true;
      State.PagePiece = piece;
      State.CompressLevel = static_cast<unsigned char>(level);
      std::string err;
      CaptureErr(&err);
      MakePage("page.tpl", "out.html");
      CaptureErr(nullptr);
      const std::string place = level == 1 ? "out.html:2:12: " : "out.html:1:23: ";
      EXPECT_EQ(0u, err.find(place + "warning: /c" + std::to_string(level) + " squeezes")) << err;
    }
  }
}

}  // namespace
}  // namespace prsloom
