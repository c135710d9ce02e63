// prsloom-md data, run as a child: data files in, variable files and a list
// out, and the list looped into a page by prsloom.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "md_support.h"

namespace prsloom::e2e {

namespace {

TEST(DataFiles, EachItemBecomesAVariableFileThatAPageLoopsOver) {
  // The folder serves both halves of the test: the second run must find what the first one wrote
  // in order to clean up after it.
  TempFolder temp;
  WriteBytes(temp.Path + "/hives.json",
             "[{\"name\": \"Elm\", \"kg\": 31, \"box\": {\"colour\": \"blue ^ <b>\"}},\n"
             " {\"name\": \"Oak\", \"tags\": [\"calm\", \"strong\"]}]\n");
  // The quoted comma must stay inside one field, so this file gives two items of two fields each.
  WriteBytes(temp.Path + "/teas.csv", "name,price\r\n\"Blossom, early\",9.50\r\nHeather,12\r\n");
  WriteBytes(temp.Path + "/more.yaml", "- name: Linden\n  kg: 3\n");
  const RunResult run = RunMdIn(temp.Path, {"data", "hives.json", "teas.csv", "more.yaml", "--out",
                                            "data", "--list", "data.lst"});
  ASSERT_TRUE(ExitedWith(run, 0)) << run.Err;
  // The list follows the order of the arguments and then of the items, and the numbering starts
  // again at 1 for each data file.
  EXPECT_EQ("data/hives-1.var\r\ndata/hives-2.var\r\ndata/teas-1.var\r\ndata/teas-2.var\r\n"
            "data/more-1.var\r\n",
            ReadBytes(temp.Path + "/data.lst"));
  // Every key of the run in every file, so no item shows another's value.
  EXPECT_EQ("; Written by prsloom-md data from hives.json, item 2; edits here are lost at its next "
            "run.\r\nitem_number=2\r\nname=Oak\r\nkg=\r\nbox_colour=\r\ntags=calm, strong\r\nprice=\r\n",
            ReadBytes(temp.Path + "/data/hives-2.var"));
  // start.var empties rows, then item.mak runs once for each line of data.lst with that line in
  // item. It must load the item's own file before row.var, which appends one <li> built from the
  // values just loaded. page.tpl prints the collected rows at the end.
  WriteBytes(temp.Path + "/all.mak", "%start.var\r\n@item=data.lst#item.mak\r\n~page.tpl>page.html\r\n");
  WriteBytes(temp.Path + "/start.var", "rows=\r\n");
  WriteBytes(temp.Path + "/item.mak", "%^item^\r\n%row.var\r\n");
  WriteBytes(temp.Path + "/row.var", "rows:=^rows^<li>^name^ ^kg^ ^price^ ^box_colour^</li>\r\n");
  WriteBytes(temp.Path + "/page.tpl", "<ul>^rows^</ul>");
  const RunResult core = RunCoreIn(temp.Path, {});
  ASSERT_TRUE(ExitedWith(core, 0)) << core.Out;
  // Oak comes after Elm and has no kg of its own: the empty "kg=" in its file is what keeps Elm's
  // 31 out of its row. Elm's colour shows that ^ and < from the data arrive as references, not as
  // template or HTML syntax.
  EXPECT_EQ("<ul><li>Elm 31  blue &#94; &lt;b&gt;</li><li>Oak   </li><li>Blossom, early  9.50 </li>"
            "<li>Heather  12 </li><li>Linden 3  </li></ul>",
            ReadBytes(temp.Path + "/page.html"));
  // One row fewer: its file goes, and a file of another's name stays.
  WriteBytes(temp.Path + "/teas.csv", "name,price\r\nHeather,12\r\n");
  // This name has the form of a written file, so the clean-up cannot go by the pattern of the name
  // alone.
  WriteBytes(temp.Path + "/data/teas-9.var", "mine\r\n");
  // The arguments are the same as before, so only teas.csv differs: Heather moves up from item 2
  // to item 1, which leaves teas-2.var without an item.
  ASSERT_TRUE(ExitedWith(RunMdIn(temp.Path, {"data", "hives.json", "teas.csv", "more.yaml", "--out",
                                             "data", "--list", "data.lst"}),
                         0));
  EXPECT_FALSE(Exists(temp.Path + "/data/teas-2.var"));
  EXPECT_TRUE(Exists(temp.Path + "/data/teas-1.var"));
  EXPECT_TRUE(Exists(temp.Path + "/data/teas-9.var"));
}

struct DataStop {
  const char* why;
  std::string file, text;
  std::string err;
};

const DataStop DataStops[] = {
    {"bad JSON names its place", "a.json", "[{\"k\": 1,}]", "a.json:1:"},
    {"a key that is no name", "a.json", "[{\"two words\": 1}]", "\"two words\" is no name a template can use"},
    {"a row too short", "a.csv", "a,b\n1\n", "a.csv:2: a row of 1 fields under a header of 2"},
    {"no data file", "a.txt", "x", "a.txt: not a data file"},
};

TEST(DataFiles, ErrorsNameTheFileAndWriteNothing) {
  for (const DataStop& c : DataStops) {
    SCOPED_TRACE(c.why);
    // A new folder for each case, so a d.lst found below could only come from this run.
    TempFolder temp;
    WriteBytes(temp.Path + "/" + c.file, c.text);
    const RunResult run = RunMdIn(temp.Path, {"data", c.file, "--out", "d", "--list", "d.lst"});
    EXPECT_TRUE(ExitedWith(run, 1));
    // The expected text may stand anywhere in standard error, so a case can name just the place or
    // just the reason.
    EXPECT_NE(std::string::npos, run.Err.find(c.err)) << run.Err;
    EXPECT_FALSE(Exists(temp.Path + "/d.lst"));
  }
  TempFolder temp;
  const RunResult usage = RunMdIn(temp.Path, {"data", "--bogus"});
  EXPECT_TRUE(ExitedWith(usage, 1));
  EXPECT_NE(std::string::npos, usage.Err.find("data: unknown option --bogus"));
}

}  // namespace

}  // namespace prsloom::e2e
