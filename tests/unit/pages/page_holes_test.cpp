// A value grown by appends past a few MB waits in a scratch file, and a page
// that refers to it gets its bytes from there: whatever the value is used
// for, it comes out as the value held in memory would.
#include "pages/page_holes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "pages/output_filters.h"
#include "pages/page_maker.h"
#include "test_support.h"
#include "text/disk.h"
#include "text/fatal_stop.h"
#include "text/mapped_file.h"
#include "text/run_state.h"
#include "vars/expand_text.h"
#include "vars/var_file.h"
#include "vars/var_table.h"

namespace prsloom {
namespace {

using namespace std::string_literals;

// One post's piece of the index, with every kind of line end and the bytes
// that need care.
const std::string Item = "<li>a\r\nb\nc\rd\x1a\0\xff  e</li>"s + std::string(970, 'i');
constexpr int Items = 1100;  // past SpillMinimum

const std::string& AllItems() {
  static const std::string all = [] {
    std::string text;
    for (int i = 0; i < Items; ++i) text += Item;
    return text;
  }();
  return all;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class LargeValueTest : public RunTest {
 protected:
  // Grows "items" the way an index is gathered, one post after another.
  void Gather() {
    SetVar("items", "");
    SetVar("item", Item);
    std::string lines;
    for (int i = 0; i < Items; ++i) lines += "items:=^items^^item^\n";
    WriteFile("gather.var", lines);
    LoadVarFile("gather.var");
    out_.clear();
  }
  const VarEntry& Entry(std::string_view name) { return State.VarTable.at(FindVar(name) - 1); }
  std::string Bytes(std::string_view name) {
    std::string held;
    return std::string(ValueBytes(Entry(name), held));
  }
};

TEST_F(LargeValueTest, AValueGrownPastTheLimitIsKeptInAScratchFile) {
  Gather();
  ASSERT_NE(nullptr, Entry("items").Spilled);
  EXPECT_TRUE(Entry("items").Value.empty());
  EXPECT_EQ(AllItems(), Bytes("items"));
  EXPECT_TRUE(Entry("items").Plain);

  // Used in another text, it is read in.
  WriteFile("more.var", "copy:=[^items^]\nitems:=^items^^item^\n");
  LoadVarFile("more.var");
  EXPECT_EQ("[" + AllItems() + "]", Bytes("copy"));
  EXPECT_EQ(AllItems() + Item, Bytes("items"));

  // A tail with a marker makes it a value to scan, held in memory.
  WriteFile("mark.var", "t=~\nitems:=^items^^t^\n");
  LoadVarFile("mark.var");
  EXPECT_EQ(nullptr, Entry("items").Spilled);
  EXPECT_FALSE(Entry("items").Plain);
  EXPECT_EQ(AllItems() + Item + "~", Entry("items").Value);

  // Defined anew, it is an ordinary value.
  Gather();
  ASSERT_NE(nullptr, Entry("items").Spilled);
  SetVar("items", "x");
  EXPECT_EQ(nullptr, Entry("items").Spilled);
  EXPECT_EQ("x", Bytes("items"));
}

// Where the system refuses the scratch file or a write to it, the value
// stays in memory, whole; where it cannot give the bytes back, the run stops.
TEST_F(LargeValueTest, AScratchFileThatFailsLosesNoByte) {
  const std::string almost(SpillMinimum - 1, 'a');
  const std::string block(64 << 10, 'b');

  for (const unsigned long call : {1ul, 2ul}) {  // the scratch file's making, its first write
    SCOPED_TRACE(call);
    ResetRunState();
    SetVar("v", almost);
    FailIoCall(call, call == 1 ? EMFILE : ENOSPC);
    AppendToVar(FindVar("v"), "v", "aa", {});
    EXPECT_EQ(nullptr, Entry("v").Spilled);
    EXPECT_EQ(almost + "aa", Entry("v").Value);
    EXPECT_TRUE(State.ScratchRefused);
  }

  ResetRunState();
  SetVar("v", almost);
  AppendToVar(FindVar("v"), "v", "aa", {});
  ASSERT_NE(nullptr, Entry("v").Spilled);
  FailIoCall(1, ENOSPC);  // the write of the gathered block
  AppendToVar(FindVar("v"), "v", block, {});
  EXPECT_EQ(nullptr, Entry("v").Spilled);
  EXPECT_EQ(almost + "aa" + block, Entry("v").Value);

  ResetRunState();
  SetVar("v", almost);
  AppendToVar(FindVar("v"), "v", "aa", {});
  SetVar("t", "~");
  FailIoCall(1, EIO);  // the reading back, for a tail with a marker
  try {
    AppendToVar(FindVar("v"), "v", "~", {});
    ADD_FAILURE() << "no stop";
  } catch (const FatalStop& stop) {
    EXPECT_EQ("prsloom: cannot read a temporary file: "s + std::strerror(EIO), stop.report);
  }
}

// Every way a value reaches a page: the page's bytes are those of the value
// held in memory.
TEST_F(LargeValueTest, APageGetsTheValueFromItsScratchFile) {
  Gather();
  const std::string& all = AllItems();
  SetVar("list", "<ol>^items^</ol>");
  SetVar("inc", "part.tpl");
  WriteFile("part.tpl", "[^items^]");
  const std::string big(MapMinimum + 10, 'm');  // read through a mapping
  struct Case {
    const char* why;
    std::string page;
    std::string want;
  };
  const Case cases[] = {
      {"twice, with text around", "<ul>^items^</ul>\r\n^items^", "<ul>" + all + "</ul>\r\n" + all},
      {"within a value, met twice, the second a copy of the first", "^list^|^list^",
       "<ol>" + all + "</ol>|<ol>" + all + "</ol>"},
      {"in a template the page takes in", "<~inc~>", "<[" + all + "]>"},
      {"in a mapped template", big + "^items^" + big, big + all + big},
      {"alone", "^items^", all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteFile("page.tpl", c.page);
    MakePage("page.tpl", "out.html");
    EXPECT_TRUE(ReadFile("out.html") == c.want) << ReadFile("out.html").size() << " bytes";
    out_.clear();
    MakePage("page.tpl", "");  // to standard output
    EXPECT_TRUE(EndsWith(out_, c.want));
    for (const unsigned level : {1u, 2u}) {
      State.CompressLevel = static_cast<unsigned char>(level);
      State.LowerTags = true;
      MakePage("page.tpl", "out.html");
      std::string filtered = c.want;
      ApplyOutputFilters(filtered, level, true);
      EXPECT_TRUE(ReadFile("out.html") == filtered) << "filtered at level " << level;
      State.CompressLevel = 0;
      State.LowerTags = false;
    }
    out_.clear();
  }
}

// The page made again with the same bytes is left as it was, time and all;
// one byte changed within the value's place is written over.
TEST_F(LargeValueTest, APageWithALargeValueIsLeftAloneWhenUnchanged) {
  Gather();
  WriteFile("page.tpl", "<ul>^items^</ul>");
  const std::string want = "<ul>" + AllItems() + "</ul>";
  const struct timespec long_ago[2] = {{978307200, 0}, {978307200, 0}};
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed" : "the same");
    std::string old = want;
    if (changed) old[want.size() / 2] ^= 1;
    WriteFile("out.html", old + (changed ? "and a longer end" : ""));
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, "out.html", long_ago, 0));
    struct stat before;
    ASSERT_EQ(0, ::stat("out.html", &before));
    MakePage("page.tpl", "out.html");
    EXPECT_TRUE(ReadFile("out.html") == want);
    struct stat after;
    ASSERT_EQ(0, ::stat("out.html", &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(changed, after.st_mtim.tv_sec != before.st_mtim.tv_sec);
  }
}

// Any call that fails, the scratch file's reading among them, stops the run
// with the page never partly written.
TEST_F(LargeValueTest, APageWithALargeValueEveryFailingCallStops) {
  Gather();
  WriteFile("page.tpl", "<ul>^items^</ul>^items^");
  const std::string want = "<ul>" + AllItems() + "</ul>" + AllItems();
  EXPECT_GT(MakePageFailingEachCall("page.tpl", want), 4u) << "the scratch file is read twice";
}

// A file name made from a large value is read in whole.
TEST_F(LargeValueTest, AFileNameWithALargeValueIsWhole) {
  Gather();
  SetVar("name", "^items^.tpl");
  WriteFile("page.tpl", "<~name~>");
  EXPECT_ANY_THROW(MakePage("page.tpl", "out.html"));
  EXPECT_NE(std::string::npos, out_.find("File not found: " + AllItems() + ".tpl\r\n"));
  EXPECT_EQ("", ReadFile("out.html"));
}

}  // namespace
}  // namespace prsloom
