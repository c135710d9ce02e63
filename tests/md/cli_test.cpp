// prsloom-md's command line, run as a child in a fresh folder: what it writes
// byte for byte, response files, --inputs, the shared keys of a run, the list
// and its order, unchanged files, and the one-line reports of its failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "md_support.h"

namespace prsloom::e2e {

namespace {

// A variable file opens with one line made of Header, the post's path as the run names it, and
// HeaderEnd. The tests that compare whole files build it from these two parts, so a change to the
// wording is made here alone. HeaderEnd carries the CR LF, as variable files end their lines that
// way.
const std::string Header = "; Written by prsloom-md from ";
const std::string HeaderEnd = "; edits here are lost at its next run.\r\n";
// The values that every post has, for an empty undated one.
const std::string NoText = "words=0\r\nreading_minutes=1\r\ndate_iso=\r\ndate_display=\r\nupdated_iso=\r\n";

// Each test gets a new object and so its own temp_ folder. The cache and variable files of one
// test are never seen by another, but several runs within one test do share them.
class MdCli : public testing::Test {
 protected:
  // Names are relative to the temporary folder and may hold subfolders. The tests never make those
  // folders themselves.
  void Put(const std::string& name, const std::string& bytes) {
    WriteBytes(temp_.Path + "/" + name, bytes);
  }
  std::string Read(const std::string& name) { return ReadBytes(temp_.Path + "/" + name); }
  // The child works inside the temporary folder and gets relative names, so the source= lines and
  // reports that the tests compare do not hold the folder's changing path.
  RunResult Run(const std::vector<std::string>& args) { return RunMdIn(temp_.Path, args); }
  // Counts taken from this include the sources and the cache, not just the variable files.
  Tree Files() { return ListTree(temp_.Path); }

  TempFolder temp_;
};

TEST_F(MdCli, WritesTheVariableFileBesideThePost) {
  // The post gathers the bytes that need care: ^, ~ and : in text, markup characters in a title,
  // and a $ alone on a line of code. Its CR LF line ends must come out once, not doubled.
  Put("posts/bees.md",
      "---\r\ntitle: \"Bees & <wasps>\"\r\ndate: 2024-05-01\r\n---\r\n"
      "Bees ^make^ honey ~ a:=b.\r\n\r\n```\r\n$\r\n\r\n$\r\n```\r\n");
  const RunResult result = Run({"posts/bees.md"});
  ASSERT_TRUE(ExitedWith(result, 0));
  EXPECT_EQ("", result.Out + result.Err);
  // Escaping depends on the place. The colon of a:=b becomes &#58; in the one-line summary but
  // stays in the $body block. That block ends at a line holding only $, so the second $ of the
  // code becomes &#36;, while the first shares its line with <pre><code> and stays. The 7 words
  // are the pieces between blanks: five in the paragraph and the two $ of the code.
  EXPECT_TRUE(SameBytes(Header + "posts/bees.md" + HeaderEnd +
                            "slug=bees\r\n"
                            "source=posts/bees.md\r\n"
                            "summary=Bees &#94;make&#94; honey &#126; a&#58;=b.\r\n"
                            "words=7\r\n"
                            "reading_minutes=1\r\n"
                            "date_iso=2024-05-01T00:00:00Z\r\n"
                            "date_display=1 May 2024\r\n"
                            "updated_iso=\r\n"
                            "title=Bees &amp; &lt;wasps&gt;\r\n"
                            "date=2024-05-01\r\n"
                            "$toc\r\n$\r\n"
                            "$body\r\n"
                            "<p>Bees &#94;make&#94; honey &#126; a:=b.</p>\r\n"
                            "<pre><code>$\r\n\r\n&#36;\r\n</code></pre>\r\n"
                            "$\r\n",
                        Read("posts/bees.var")));
}

// The three forms of front matter give one variable file, nested keys and
// lists of maps flattened.
TEST_F(MdCli, YamlTomlAndJsonFrontMatterGiveTheSameValues) {
  // Each form spells the same quotes its own way: YAML doubles the apostrophe within single
  // quotes, TOML and JSON escape only the double quotes.
  Put("y.md",
      "---\ntitle: \"Say \\\"hi\\\"\"\nimage:\n  alt: 'It''s'\nauthors:\n  - name: A\n---\nText\n");
  Put("t.md", "+++\ntitle = \"Say \\\"hi\\\"\"\n[image]\nalt = \"It's\"\n[[authors]]\nname = \"A\"\n+++\nText\n");
  Put("j.md",
      "{\"title\": \"Say \\\"hi\\\"\", \"image\": {\"alt\": \"It's\"}, \"authors\": [{\"name\": \"A\"}]}\n"
      "Text\n");
  ASSERT_TRUE(ExitedWith(Run({"y.md", "t.md", "j.md"}), 0));
  // A nested key is joined with an underscore, so alt under image gives image_alt. List items are
  // numbered from 1, with the total in authors_count. As this is searched for as one piece, the
  // order of the keys and the absence of others between them are checked too.
  const std::string values =
      "title=Say &quot;hi&quot;\r\nimage_alt=It&#39;s\r\nauthors_1_name=A\r\nauthors_count=1\r\n";
  for (const char* name : {"y", "t", "j"}) {
    SCOPED_TRACE(name);
    const std::string text = Read(std::string(name) + ".var");
    EXPECT_NE(std::string::npos, text.find(values)) << text;
    EXPECT_NE(std::string::npos, text.find("<p>Text</p>")) << text;
  }
}

// Keys are taken in any case and written in lower case.
TEST_F(MdCli, EveryFileOfARunDefinesEveryKey) {
  // Neither post has the other's key. Both files must still define title and tags, in the same
  // order, with an empty value where the post gives none.
  Put("a.md", "---\ntitle: A\n---\n");
  Put("b.md", "---\nTags: x\n---\n");
  ASSERT_TRUE(ExitedWith(Run({"a.md", "b.md"}), 0));
  EXPECT_TRUE(SameBytes(Header + "a.md" + HeaderEnd + "slug=a\r\nsource=a.md\r\nsummary=\r\n" +
                            NoText + "title=A\r\ntags=\r\n$toc\r\n$\r\n$body\r\n$\r\n",
                        Read("a.var")));
  EXPECT_TRUE(SameBytes(Header + "b.md" + HeaderEnd + "slug=b\r\nsource=b.md\r\nsummary=\r\n" +
                            NoText + "title=\r\ntags=x\r\n$toc\r\n$\r\n$body\r\n$\r\n",
                        Read("b.var")));
}

// A folder gives its .md files, those of subfolders included, and passes over the hidden one and
// notes.txt.
TEST_F(MdCli, ResponseFilesAndInputsListWhatWouldBeConverted) {
  Put("posts/b.md", "");
  Put("posts/a.md", "");
  Put("posts/sub/c.md", "");
  Put("posts/.hidden.md", "");
  Put("posts/notes.txt", "");
  Put("extra.md", "");
  // One argument a line, LF or CR LF, blanks kept: no shell in between.
  Put("args", "posts\r\n--list\nmy list.lst\r\n");
  // The response file's arguments take the place of @args, so the files of posts come before
  // extra.md. posts/a.md is named twice, through its folder and by itself, but listed once.
  const RunResult inputs = Run({"--inputs", "@args", "extra.md", "posts/a.md"});
  ASSERT_TRUE(ExitedWith(inputs, 0));
  EXPECT_EQ("posts/a.md\nposts/b.md\nposts/sub/c.md\nextra.md\n", inputs.Out);
  // Seven is the six files under posts and beside it plus args itself: no list, variable file or
  // cache was added.
  EXPECT_EQ(7u, Files().size()) << "--inputs wrote nothing";
  // Without extra.md on the command line, the list holds the posts of the folder alone. It names
  // the variable files, not the sources.
  ASSERT_TRUE(ExitedWith(Run({"@args"}), 0));
  EXPECT_EQ("posts/a.var\r\nposts/b.var\r\nposts/sub/c.var\r\n", Read("my list.lst"));
}

// In the default order prev is the entry above in the list, the newer post, and next is the one
// below. Posts without a date come last.
TEST_F(MdCli, TheListIsNewestFirstWithNeighbours) {
  Put("p/old.md", "---\ndate: 2023-01-01\ntitle: Old\n---\n");
  Put("p/new.md", "---\ndate: 2024-01-01\ntitle: New <1>\n---\n");
  Put("p/mid.md", "---\ndate: 2023-06-01\n---\n");
  Put("p/a-undated.md", "");
  ASSERT_TRUE(ExitedWith(Run({"p", "--list", "p.lst"}), 0));
  EXPECT_EQ("p/new.var\r\np/mid.var\r\np/old.var\r\np/a-undated.var\r\n", Read("p.lst"));
  // mid.md stands between the two others, so both links are filled. The link text is the
  // neighbour's title, escaped: New <1> gives New &lt;1&gt;.
  EXPECT_TRUE(SameBytes(Header + "p/mid.md" + HeaderEnd +
                            "slug=mid\r\nsource=p/mid.md\r\nsummary=\r\nprev=new\r\nnext=old\r\n"
                            "prev_link=<a rel=\"prev\" href=\"new.html\">New &lt;1&gt;</a>\r\n"
                            "next_link=<a rel=\"next\" href=\"old.html\">Old</a>\r\n"
                            "words=0\r\nreading_minutes=1\r\ndate_iso=2023-06-01T00:00:00Z\r\n"
                            "date_display=1 June 2023\r\n"
                            "updated_iso=\r\n"
                            "date=2023-06-01\r\ntitle=\r\n$toc\r\n$\r\n$body\r\n$\r\n",
                        Read("p/mid.var")));
  EXPECT_NE(std::string::npos, Read("p/old.var").find("\r\nnext=a-undated\r\n"));
  // At the head of the list prev and prev_link are still written, but empty.
  EXPECT_NE(std::string::npos, Read("p/new.var").find("\r\nprev=\r\nnext=mid\r\nprev_link=\r\n"));
  // The posts without a title sort as empty ones, so in ascending order they come before New and
  // Old.
  ASSERT_TRUE(ExitedWith(Run({"p", "--list", "p.lst", "--sort", "title", "--ascending"}), 0));
  EXPECT_EQ("p/a-undated.var\r\np/mid.var\r\np/new.var\r\np/old.var\r\n", Read("p.lst"));
}

// Files of a named folder go straight into the --out folder: in/a.md gives out/vars/a.var, without
// in. Under --safe each raw tag is replaced by a comment while the text between tags stays, and
// the javascript: link keeps its text but loses its target.
TEST_F(MdCli, OutFolderAndSafeMode) {
  Put("in/a.md", "Hi <script>x()</script> [l](javascript:alert(1)) <b>b</b>\n");
  ASSERT_TRUE(ExitedWith(Run({"--safe", "--out", "out/vars", "in"}), 0));
  EXPECT_FALSE(Exists(temp_.Path + "/in/a.var"));
  const std::string written = Read("out/vars/a.var");
  EXPECT_NE(
      std::string::npos,
      written.find("<p>Hi <!-- raw HTML omitted -->x()<!-- raw HTML omitted --> "
                   "<a href=\"\">l</a> <!-- raw HTML omitted -->b<!-- raw HTML omitted --></p>"))
      << written;
}

TEST_F(MdCli, AnUnchangedFileIsNotRewritten) {
  Put("a.md", "x\n");
  ASSERT_TRUE(ExitedWith(Run({"a.md"}), 0));
  const std::string path = temp_.Path + "/a.var";
  ASSERT_EQ(0, ::chmod(path.c_str(), 0444));  // a rewrite would replace it, mode and all
  struct stat before, after;
  ASSERT_EQ(0, ::stat(path.c_str(), &before));
  ASSERT_TRUE(ExitedWith(Run({"a.md"}), 0));
  ASSERT_EQ(0, ::stat(path.c_str(), &after));
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(0444u, after.st_mode & 0777);
  Put("a.md", "y\n");
  ASSERT_TRUE(ExitedWith(Run({"a.md"}), 0));
  ASSERT_EQ(0, ::stat(path.c_str(), &after));
  // The second half shows that the inode check can tell the difference: changed content does put a
  // new file in place of the old one, even though that one is read-only.
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_EQ(3u, Files().size()) << "no temporary file is left beside a.var and the cache";
  EXPECT_EQ(1u, Files().count(".prsloom-md-cache"));
}

// The library's language definitions may be missing or moved: code is then
// plain, with no error, as with --no-highlight.
TEST_F(MdCli, WithoutLanguageDefinitionsCodeStaysPlain) {
  // The run with --no-highlight gives the bytes to compare with, so the test holds whether or not
  // the library can highlight here.
  Put("a.md", "```c\nint x = 1; /* ^ */\n```\n");
  ASSERT_TRUE(ExitedWith(Run({"--no-highlight", "a.md"}), 0));
  const std::string plain = Read("a.var");
  // Run takes arguments only. The changed environment needs a RunSpec, which is used again below
  // for --version with the same missing folder.
  RunSpec launch;
  launch.Folder = temp_.Path;
  launch.Args = {"a.md"};
  launch.Env = {"SOURCE_HIGHLIGHT_DATADIR=" + temp_.Path + "/no-such-folder"};
  const RunResult result = RunProgramIn(Md().Md, launch);
  ASSERT_TRUE(ExitedWith(result, 0));
  EXPECT_EQ("", result.Out + result.Err);
  EXPECT_TRUE(SameBytes(plain, Read("a.var")));
  launch.Args = {"--version"};
  EXPECT_NE(std::string::npos, RunProgramIn(Md().Md, launch).Out.find("code stays plain"));
}

// One failing command line: the files to make first, the arguments, and how the report must begin.
struct FailCase {
  const char* why;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> args;
  std::string report;  // the start of the one line on standard error
};

// Faults of the command line or of file names are reported under the program's name, faults inside
// a post under its path and line. In the case of the long value, 400 ampersands fit the limit as
// written, but each becomes the five bytes of &amp;, 2000 in all. Where a good a.md stands beside
// a bad b.md, the good one must not be written either. In the last case a.md is a folder and x a
// file, so the path leads through something that is no folder.
const FailCase FailCases[] = {
    {"no input", {}, {}, "prsloom-md: no Markdown file or folder named"},
    {"missing file", {}, {"gone.md"}, "prsloom-md: gone.md: no such file or folder"},
    // A line end or an ESC in a name is shown, so the report stays one line
    // and no escape sequence reaches the terminal.
    {"control bytes in a name",
     {},
     {"go\nne\x1b[2J.md"},
     "prsloom-md: go<0x0A>ne<0x1B>[2J.md: no such file or folder"},
    {"missing response file", {}, {"@gone"}, "prsloom-md: cannot open gone: "},
    {"unknown option", {{"a.md", ""}}, {"--fast", "a.md"}, "prsloom-md: unknown option --fast"},
    {"option without its value",
     {{"a.md", ""}},
     {"a.md", "--out"},
     "prsloom-md: --out needs a value"},
    {"a thread count that is no number from 1 to 256",
     {{"a.md", ""}},
     {"--jobs", "0", "a.md"},
     "prsloom-md: --jobs 0: not a number of threads from 1 to 256"},
    {"bad sort key",
     {{"a.md", ""}},
     {"--sort", "a b", "a.md"},
     "prsloom-md: --sort a b: not a front-matter key"},
    {"bad front-matter line",
     {{"a.md", ""}, {"b.md", "---\ntitle: x\nwhat\n---\n"}},
     {"a.md", "b.md"},
     "b.md:3:1: invalid YAML front matter: "},
    {"a value too long for a line",
     {{"a.md", ""}, {"b.md", "---\ntitle: \"" + std::string(400, '&') + "\"\n---\n"}},
     {"a.md", "b.md"},
     "b.md:2: the value of \"title\" is longer than 1000 bytes once escaped"},
    {"two posts, one variable file",
     {{"x/a.md", ""}, {"y/a.md", ""}},
     {"--out", "o", "x", "y"},
     "prsloom-md: x/a.md and y/a.md would both write o/a.var"},
    {"two pairs of posts, each pair at one variable file: the smaller name is reported",
     {{"x/b.md", ""}, {"y/b.md", ""}, {"x/a.md", ""}, {"z/a.md", ""}, {"y/a.md", ""}},
     {"--out", "o", "x/b.md", "y/b.md", "z/a.md", "x/a.md", "y/a.md"},
     "prsloom-md: z/a.md and x/a.md would both write o/a.var"},
    {"a name that a list cannot hold",
     {{"p/a^b.md", ""}},
     {"p", "--list", "p.lst"},
     "prsloom-md: p/a^b.var cannot stand in a list file"},
    {"an item without its key",
     {{"a.md", "---\ntitle: x\n- a\n---\n"}},
     {"a.md"},
     "a.md:3:1: invalid YAML front matter: "},
    {"two posts, one slug",
     {{"x/a.md", ""}, {"y/a.md", ""}},
     {"x", "y"},
     "prsloom-md: x/a.md and y/a.md have the same slug, a"},
    {"a date that is not ISO",
     {{"a.md", "---\ntitle: t\ndate: 5 May 2024\n---\n"}},
     {"a.md"},
     "a.md:3: \"date\" is not an ISO date"},
    {"a day that does not exist",
     {{"a.md", "---\ndate: 2023-02-29\n---\n"}},
     {"a.md"},
     "a.md:2: \"date\" is not an ISO date"},
    {"a draft that is neither yes nor no",
     {{"a.md", "---\ndraft: maybe\n---\n"}},
     {"a.md"},
     "a.md:2: \"draft\" takes true, yes or 1, or false, no or 0"},
    {"a term without a slug",
     {{"p/a.md", "---\ntags: ok, \"!?\"\n---\n"}},
     {"p", "--list", "p.lst", "--taxonomy", "tags"},
     "p/a.md:2: the tags term \"!?\" has no letters or digits"},
    {"a taxonomy without a list",
     {{"a.md", ""}},
     {"--taxonomy", "tags", "a.md"},
     "prsloom-md: --taxonomy needs --list"},
    {"table of contents levels the wrong way round",
     {{"a.md", ""}},
     {"--toc-levels", "3-2", "a.md"},
     "prsloom-md: --toc-levels 3-2: not N or N-M"},
    {"unreadable folder entry",
     {{"a.md/x", ""}},
     {"a.md/x/y.md"},
     "prsloom-md: a.md/x/y.md: no such file or folder"},
};

TEST(MdCliFailures, OneLineOnStandardErrorStatusOneAndNothingWritten) {
  for (const FailCase& c : FailCases) {
    SCOPED_TRACE(c.why);
    TempFolder temp;
    for (const auto& [name, bytes] : c.files) WriteBytes(temp.Path + "/" + name, bytes);
    // Taken after the case's files are made, so that the comparison at the end finds any variable
    // file, list or cache that a failed run leaves behind.
    const Tree before = ListTree(temp.Path);
    const RunResult result = RunMdIn(temp.Path, c.args);
    ASSERT_TRUE(ExitedWith(result, 1));
    EXPECT_EQ("", result.Out);
    EXPECT_TRUE(IsOneReportLine(result.Err, c.report));
    // The report must start at the first byte: nothing may be printed before it.
    EXPECT_EQ(0u, result.Err.find(c.report)) << result.Err;
    EXPECT_TRUE(SameTree(before, ListTree(temp.Path)));
  }
}

// The report comes from the core's console, deep inside the write, and still
// names prsloom-md: a user must see which program failed.
TEST(MdCliFailures, AFullStandardOutputIsReportedUnderItsOwnName) {
  TempFolder temp;
  WriteBytes(temp.Path + "/a.md", "");
  RunSpec launch;
  launch.Folder = temp.Path;
  // An ordinary run prints nothing, so --inputs is used to make the program write to standard
  // output.
  launch.Args = {"--inputs", "a.md"};
  launch.Out = OutMode::ToFile;
  // On Linux every write to this device fails as if the disk were full.
  launch.OutFile = "/dev/full";
  const RunResult result = RunProgramIn(Md().Md, launch);
  ASSERT_TRUE(ExitedWith(result, 1));
  const std::string report = "prsloom-md: cannot write to standard output: ";
  EXPECT_TRUE(IsOneReportLine(result.Err, report));
  EXPECT_EQ(0u, result.Err.find(report)) << result.Err;
}

}  // namespace

}  // namespace prsloom::e2e
