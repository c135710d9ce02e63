/*
 * Checks what can be read back from a prsloom progress log, using tables of literal logs. One
 * table feeds each log to the three tolerant readers LogInputs, PagesMade and LastLogLine; the
 * other feeds ExactPagesMade, which hands back a reason when a log cannot be read exactly. Every
 * row carries its own explanation, printed through SCOPED_TRACE when a check fails, so a new case
 * needs only a new row.
 */
#include "site_watch/log_inputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace prsloom {
namespace {

using namespace std::string_literals;
using Names = std::vector<std::string>;

struct LogCase {
  const char* why;
  std::string log;
  Names inputs;
  Names pages;
  // Expected without its line end and its leading blanks: " t.tpl: Undeclared var (x)" gives
  // "t.tpl: Undeclared var (x)".
  std::string last;
};

// Names are compared as vectors, so their order counts: that of first appearance in the log, at
// whatever depth. Literals with \0 inside need the s suffix, because a string built from a plain
// literal would end at the NUL.
const LogCase LogCases[] = {
    {"the example's shape, CR LF",
     "Compression set to level 1\r\nBuilding all.mak ...\r\n Loading site.var ...\r\n"
     " Listing pages.lst ...\r\n  Building page.mak ...\r\n   Making out/index.html ...\r\n"
     "    Processing page.tpl ...\r\n     Processing header.tpl ...\r\nDone.\r\n",
     {"all.mak", "site.var", "pages.lst", "page.mak", "page.tpl", "header.tpl"},
     {"out/index.html"},
     "Done."},
    {"LF lines, a last line without an end, names once each",
     "Building a.mak ...\n Processing t.tpl ...\n Processing t.tpl ...\n t.tpl: Undeclared var (x)",
     {"a.mak", "t.tpl"},
     {},
     "t.tpl: Undeclared var (x)"},
    {"a page that a later step reads as a template is output, not input",
     "Building a.mak ...\r\n Making gen.tpl ...\r\n  Processing src.tpl ...\r\n"
     " Making page.html ...\r\n  Processing gen.tpl ...\r\nDone.\r\n",
     {"a.mak", "src.tpl"},
     {"gen.tpl", "page.html"},
     "Done."},
    {"blanks inside names and bytes of every kind are kept",
     "Building sub dir/a b.mak ...\r\n Loading \xe9t\xe9\x1a.var ...\r\n"
     " Making  ...\r\n  Processing x\0y.tpl ...\r\n"s,
     {"sub dir/a b.mak", "\xe9t\xe9\x1a.var", "x\0y.tpl"s},
     {},
     "Processing x\0y.tpl ..."s},
    {"lines that only look like start lines are not",
     "Building ...\r\nBuilding a.mak\r\nbuilding b.mak ...\r\nLoading c.var ... \r\n"
     "File not found: d.mak\r\n",
     {},
     {},
     "File not found: d.mak"},
    {"an empty log", "", {}, {}, ""},
    {"in a CR LF log an LF alone is a byte of a name",
     "Building a.mak ...\r\n Loading x\ny.var ...\r\n Making out/a\nb.html ...\r\nDone.\r\n",
     {"a.mak", "x\ny.var"},
     {"out/a\nb.html"},
     "Done."},
};

TEST(LogInputs, Cases) {
  for (const LogCase& c : LogCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.inputs, LogInputs(c.log));
    EXPECT_EQ(c.pages, PagesMade(c.log));
    EXPECT_EQ(c.last, LastLogLine(c.log));
  }
}

struct ExactCase {
  const char* why;
  std::string log;
  // Compared only when error is empty; what a refused log leaves in the vector is not checked.
  Names pages;
  std::string error;  // the start of the reason, or "" when the log reads exactly
};

const ExactCase ExactCases[] = {
    {"the example's shape, options and depth 0 included",
     "Compression set to level 1\r\nTag lowercasing enabled\r\nBuilding all.mak ...\r\n"
     " Making out/index.html ...\r\n  Processing page.tpl ...\r\n Making out/index.html ...\r\n"
     "Making top.html ...\r\nDone.\r\n",
     {"out/index.html", "top.html"},
     ""},
    {"an LF or CR alone is a byte of the name",
     "Building a.mak ...\r\n Making out/a\nb.html ...\r\n Making out/c\r.html ...\r\nDone.\r\n",
     {"out/a\nb.html", "out/c\r.html"},
     ""},
    {"a name holding CR LF splits its line",
     "Building a.mak ...\r\n Making out/c\r\n.html ...\r\nDone.\r\n", {}, "line 2 of"},
    {"LF lines are not prsloom's", "Building a.mak ...\n Making out/a.html ...\n", {}, "line 1 of"},
    {"a page on standard output puts its bytes in the log",
     "Building a.mak ...\r\n Making  ...\r\n  Processing p.tpl ...\r\n<p>\r\n", {}, "line 2 of"},
    {"a cut last line", "Building a.mak ...\r\n Making out/a.html ...", {}, "line 2 of"},
    {"an empty log", "", {}, ""},
};

TEST(ExactPagesMade, Cases) {
  for (const ExactCase& c : ExactCases) {
    SCOPED_TRACE(c.why);
    Names pages;
    const std::string error = ExactPagesMade(c.log, &pages);
    if (c.error.empty()) {
      EXPECT_EQ("", error);
      EXPECT_EQ(c.pages, pages);
    } else {
      // Position 0 means the reason begins with the expected text; the wording after it is left
      // free.
      EXPECT_EQ(0u, error.find(c.error)) << error;
    }
  }
}

}  // namespace
}  // namespace prsloom
