// End-to-end runs whose inputs or expected logs are too big for a fixture
// folder, or that need a real process setup: redirected or closed standard
// output, unreadable files, resource limits.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e_support.h"

namespace prsloom::e2e {

namespace {

using namespace std::string_literals;

class E2eRun : public testing::Test {
 protected:
  void Write(const std::string& name, std::string_view bytes) {
    WriteBytes(temp_.Path + "/" + name, bytes);
  }

  RunResult Run(const std::vector<std::string>& args) { return RunIn(temp_.Path, args); }

  // The run ended by itself with `status` and wrote exactly `out`; a run that
  // succeeds writes nothing to standard error, one that fails on an error of
  // the inputs neither.
  static void ExpectRun(const RunResult& result, int status, const std::string& out) {
    EXPECT_TRUE(ExitedWith(result, status));
    EXPECT_TRUE(SameBytes(out, result.Out)) << "standard output";
    EXPECT_TRUE(SameBytes("", result.Err)) << "standard error";
  }

  TempFolder temp_;
};

// 69999 lines of comments and empty lines with `include` as lines 65536 and
// 65537, then a bad line 70000 and `include` once more, which must not run.
std::string LongFile(const std::string& include) {
  std::string text;
  for (int line = 1; line < 70000; ++line) {
    if (line == 65536 || line == 65537) {
      text += include + "\r\n";
    } else {
      text += line % 2 == 0 ? "\n" : "; comment\r\n";
    }
  }
  return text + "x\r\n" + include + "\r\n";
}

TEST_F(E2eRun, LineNumbersGoPast65535) {
  Write("big.mak", LongFile("#ok.mak"));
  Write("ok.mak", "");
  ExpectRun(Run({"big.mak"}), 1,
            Log({"Building big.mak ...", " Building ok.mak ...", " Building ok.mak ...",
                 "Error in big.mak on line 70000"}));

  Write("big.var", LongFile("%ok.var"));
  Write("ok.var", "");
  Write("all.mak", "%big.var\r\n");
  ExpectRun(Run({}), 1,
            Log({"Building all.mak ...", " Loading big.var ...", "  Loading ok.var ...",
                 "  Loading ok.var ...", " Error in big.var on line 70000"}));
}

TEST_F(E2eRun, ScriptCountDoesNotWrapAt256) {
  Write("a.mak", "; one of many\r\n");
  Write("all.mak", "never run\r\n");
  const std::vector<std::string> args(256, "a.mak");
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) out += "Building a.mak ...\r\n";
  ExpectRun(Run(args), 0, out + "Done.\r\n");
}

TEST_F(E2eRun, IncludeChainReachesDepth255) {
  for (int i = 0; i < DeepestDepth; ++i) {
    Write("s" + std::to_string(i) + ".mak", "; level\r\n#s" + std::to_string(i + 1) + ".mak\r\n");
  }
  Write("s255.mak", "; deepest\r\n");
  std::string out;
  for (int depth = 0; depth <= DeepestDepth; ++depth) {
    out += Indented(depth, "Building s" + std::to_string(depth) + ".mak ...");
  }
  ExpectRun(Run({"s0.mak"}), 0, out + "Done.\r\n");
}

// Cycles of operations: every level writes its start line down to depth 255;
// the operation that would start at depth 256 writes only the stop line.
struct CycleCase {
  const char* why;
  std::vector<std::pair<std::string, std::string>> files;  // self.mak starts the run
  std::string lead;                                        // the log before the cycle
  int cycleStart;                  // the depth of the first start line of the cycle
  std::vector<std::string> cycle;  // start lines that repeat, one level deeper each
  std::string tooDeep;             // the name in the stop line
};

TEST_F(E2eRun, CyclesStopAtTheNestingLimit) {
  const CycleCase cases[] = {
      {"a script that includes itself",
       {{"self.mak", "#self.mak\r\n"}},
       "",
       0,
       {"Building self.mak ..."},
       "self.mak"},
      {"two scripts that include each other",
       {{"self.mak", "#a.mak\r\n"}, {"a.mak", ";\r\n#b.mak\r\n"}, {"b.mak", "#a.mak\r\n"}},
       Log({"Building self.mak ..."}),
       1,
       {"Building a.mak ...", "Building b.mak ..."},
       "b.mak"},
      {"a variable file that includes itself by a computed name",
       {{"self.mak", "%w.var\r\n%v.var\r\n"},
        {"w.var", "me=v.var\r\n"},
        {"v.var", "x=1\r\n%^me^\r\n"}},
       Log({"Building self.mak ...", " Loading w.var ..."}),
       1,
       {"Loading v.var ..."},
       "v.var"},
      // The template's text is a new expansion, so meeting ^p^ there again is
      // no re-entry of the value being expanded: the cycle nests instead.
      {"a value that includes a template that refers to the value",
       {{"self.mak", "%v.var\r\n#^p^\r\n"},
        {"v.var", "p=[~f~]\r\nf=inc.tpl\r\n"},
        {"inc.tpl", "(^p^)"}},
       Log({"Building self.mak ...", " Loading v.var ..."}),
       1,
       {"Processing inc.tpl ..."},
       "inc.tpl"},
  };
  for (const CycleCase& c : cases) {
    SCOPED_TRACE(c.why);
    TempFolder folder;
    for (const auto& [name, bytes] : c.files) WriteBytes(folder.Path + "/" + name, bytes);
    std::string out = c.lead;
    for (int depth = c.cycleStart; depth <= DeepestDepth; ++depth) {
      const std::size_t step = static_cast<std::size_t>(depth - c.cycleStart);
      out += Indented(depth, c.cycle[step % c.cycle.size()]);
    }
    out += Indented(DeepestDepth, "Nesting too deep: " + c.tooDeep);
    const RunResult result = RunIn(folder.Path, {"self.mak"});
    EXPECT_TRUE(ExitedWith(result, 1));
    EXPECT_TRUE(SameBytes(out, result.Out));
    EXPECT_TRUE(SameBytes("", result.Err));
  }
}

TEST_F(E2eRun, LongAcyclicVariableChainExpands) {
  constexpr int Links = 100000;
  std::string vars;
  for (int i = 1; i < Links; ++i) {
    vars += "v" + std::to_string(i) + "=^V" + std::to_string(i + 1) + "^\r\n";
  }
  vars += "v" + std::to_string(Links) + "=end\r\n";
  Write("chain.var", vars);
  Write("all.mak", "%chain.var\r\n#^v1^.mak\r\n#^v99999^.mak\r\n");
  Write("end.mak", "");
  ExpectRun(Run({}), 0,
            Log({"Building all.mak ...", " Loading chain.var ...", " Building end.mak ...",
                 " Building end.mak ...", "Done."}));
}

TEST_F(E2eRun, IncludeNameTakesAtMost1000Characters) {
  // 4 folders of 199 letters and a script name of 200: 1000 characters in all.
  std::string name;
  for (int i = 0; i < 4; ++i) name += std::string(199, static_cast<char>('a' + i)) + "/";
  name += std::string(196, 'e') + ".mak";
  ASSERT_EQ(1000u, name.size());
  Write(name, "; far down\r\n");
  Write("all.mak", "#" + name + "IGNORED\r\n");
  ExpectRun(Run({}), 0, Log({"Building all.mak ...", " Building " + name + " ...", "Done."}));
}

TEST_F(E2eRun, AMegabyteLineIsOneLine) {
  std::string comment = ";";
  for (int i = 0; i < (1 << 20); ++i) comment += "x\0\xff"s[static_cast<std::size_t>(i % 3)];
  Write("all.mak", comment + "\r\n#ok.mak\r\n");
  Write("ok.mak", comment);
  ExpectRun(Run({}), 0, Log({"Building all.mak ...", " Building ok.mak ...", "Done."}));
}

// Far more log than one buffer of standard output holds, with a large page
// sent to standard output in the middle: every byte arrives, in order.
TEST_F(E2eRun, LongLogAndLargePageKeepTheirOrder) {
  const std::string prefix = "d/" + std::string(60, 'n');
  std::string script;
  std::string want = "Building all.mak ...\r\n";
  for (int i = 0; i < 2000; ++i) {
    const std::string name = prefix + std::to_string(i) + ".mak";
    Write(name, "");
    script += "#" + name + "\r\n";
    want += " Building " + name + " ...\r\n";
  }
  std::string page;
  for (int i = 0; i < 20000; ++i) page += "line " + std::to_string(i) + "\n";
  Write("big.tpl", page);
  script += "~big.tpl>\r\n#" + prefix + "0.mak\r\n";
  want += " Making  ...\r\n  Processing big.tpl ...\r\n" + page;
  want += " Building " + prefix + "0.mak ...\r\nDone.\r\n";
  Write("all.mak", script);
  ExpectRun(Run({}), 0, want);
}

// Names that denote no regular file count as missing, whatever the reason the
// system gives; a link to a script is the script.
TEST_F(E2eRun, ExistenceOfScripts) {
  struct NameCase {
    const char* why;
    std::string name;
    bool found;
  };
  const NameCase cases[] = {
      {"a name longer than the system allows", std::string(5000, 'a'), false},
      {"a name below a file", "f.mak/x.mak", false},
      {"a folder named with a final slash", "d/", false},
      {"a link that points to itself", "loop.mak", false},
      {"a link that points to nothing", "gone.mak", false},
      {"a link to a script", "link.mak", true},
  };
  Write("f.mak", ";\r\n");
  Write("d/keep", "k");
  ASSERT_EQ(0, ::symlink("loop.mak", (temp_.Path + "/loop.mak").c_str()));
  ASSERT_EQ(0, ::symlink("nowhere.mak", (temp_.Path + "/gone.mak").c_str()));
  ASSERT_EQ(0, ::symlink("f.mak", (temp_.Path + "/link.mak").c_str()));
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string start = "Building " + c.name + " ...";
    if (c.found) {
      ExpectRun(Run({c.name}), 0, Log({start, "Done."}));
    } else {
      ExpectRun(Run({c.name}), 1, Log({start, "File not found: " + c.name}));
    }
  }
}

// One line that is no directive, after a comment and an empty line.
TEST_F(E2eRun, LinesThatAreNoDirective) {
  const std::pair<const char*, std::string> lines[] = {
      {"only blanks", "   "},
      {"a blank before a directive", " #a.mak"},
      {"a tab before a directive", "\t;comment"},
      {"a directive character later in the line", "a#b.mak"},
      {"a variable definition", "x=1"},
      {"a file-stem line of variable files", "!x"},
      {"a multi-line value of variable files", "$x"},
      {"a NUL byte first", "\0#a.mak"s},
      {"a high byte first", "\xff#a.mak"},
      {"a capital letter", "X"},
  };
  for (const auto& [why, line] : lines) {
    SCOPED_TRACE(why);
    TempFolder folder;
    WriteBytes(folder.Path + "/all.mak", "; first\r\n\r\n" + line + "\r\n#a.mak\r\n");
    WriteBytes(folder.Path + "/a.mak", "");
    const RunResult result = RunIn(folder.Path, {});
    EXPECT_TRUE(ExitedWith(result, 1));
    EXPECT_TRUE(SameBytes(Log({"Building all.mak ...", "Error in all.mak on line 3"}), result.Out));
  }
}

// Failures that the operating system reports: standard output holds exactly
// the log up to the failure, standard error names it, and the status is 1.
struct SystemFailureCase {
  const char* why;
  std::vector<std::pair<std::string, std::string>> files;
  std::string memLink;  // a name made a link to /proc/self/mem, which exists but cannot be read
  OutMode out;
  std::string outFile;
  std::string wantOut;                                         // with OutMode::Capture
  std::string errNames;                                        // what the report must name
  std::vector<std::pair<std::string, std::string>> wantFiles;  // the tree afterwards
};

TEST_F(E2eRun, SystemFailuresEndTheRun) {
  const SystemFailureCase cases[] = {
      {"standard output is a full device",
       {{"all.mak", ";\r\n"}},
       "",
       OutMode::ToFile,
       "/dev/full",
       "",
       "standard output",
       {{"all.mak", ";\r\n"}}},
      {"standard output is closed",
       {{"all.mak", ";\r\n"}},
       "",
       OutMode::Closed,
       "",
       "",
       "standard output",
       {{"all.mak", ";\r\n"}}},
      {"a script that cannot be read",
       {{"all.mak", "#mem.mak\r\n#never.mak\r\n"}},
       "mem.mak",
       OutMode::Capture,
       "",
       Log({"Building all.mak ...", " Building mem.mak ..."}),
       "mem.mak",
       {{"all.mak", "#mem.mak\r\n#never.mak\r\n"}}},
      {"a template that cannot be read",
       {{"all.mak", "~mem.tpl>out.html\r\n"}},
       "mem.tpl",
       OutMode::Capture,
       "",
       Log({"Building all.mak ...", " Making out.html ...", "  Processing mem.tpl ..."}),
       "mem.tpl",
       {{"all.mak", "~mem.tpl>out.html\r\n"}, {"out.html", ""}}},
      {"a page named like a folder",
       {{"all.mak", "~t.tpl>sub\r\n~t.tpl>x.html\r\n"}, {"t.tpl", "t"}, {"sub/keep", "k"}},
       "",
       OutMode::Capture,
       "",
       Log({"Building all.mak ...", " Making sub ..."}),
       "sub",
       {{"all.mak", "~t.tpl>sub\r\n~t.tpl>x.html\r\n"}, {"t.tpl", "t"}, {"sub/keep", "k"}}},
      {"a page name with a NUL byte",
       {{"all.mak", "~t.tpl>o\0x.html\r\n"s}, {"t.tpl", "t"}},
       "",
       OutMode::Capture,
       "",
       Log({"Building all.mak ...", " Making o\0x.html ..."s}),
       "o",
       {{"all.mak", "~t.tpl>o\0x.html\r\n"s}, {"t.tpl", "t"}}},
  };
  for (const SystemFailureCase& c : cases) {
    SCOPED_TRACE(c.why);
    TempFolder folder;
    Tree want;
    for (const auto& [name, bytes] : c.files) WriteBytes(folder.Path + "/" + name, bytes);
    for (const auto& [name, bytes] : c.wantFiles) want[name] = bytes;
    if (!c.memLink.empty()) {
      ASSERT_EQ(0, ::symlink("/proc/self/mem", (folder.Path + "/" + c.memLink).c_str()));
    }
    RunSpec launch;
    launch.Folder = folder.Path;
    launch.Out = c.out;
    launch.OutFile = c.outFile;
    const RunResult result = RunChild(launch);
    EXPECT_TRUE(ExitedWith(result, 1));
    EXPECT_TRUE(SameBytes(c.wantOut, result.Out)) << "standard output";
    EXPECT_TRUE(IsOneReportLine(result.Err, c.errNames));
    EXPECT_TRUE(SameTree(want, ListTree(folder.Path)));
  }
}

TEST_F(E2eRun, RunningOutOfMemoryEndsLikeASystemFailure) {
  if (UnderSanitizer)
    GTEST_SKIP() << "a sanitizer build reserves more address space than the limit";
  // Each level doubles the value of a 1 MB line: ^a30^ would be 512 TB.
  std::string vars = "$a1\r\n" + std::string(1 << 20, 'x') + "\r\n$\r\n";
  for (int i = 2; i <= 30; ++i) {
    vars += "a" + std::to_string(i) + "=^a" + std::to_string(i - 1) + "^^a" +
            std::to_string(i - 1) + "^\r\n";
  }
  Write("big.var", vars);
  Write("all.mak", "%big.var\r\n#^a30^\r\n");
  RunSpec launch;
  launch.Folder = temp_.Path;
  launch.Limits = {{RLIMIT_AS, 1ull << 30}};
  const RunResult result = RunChild(launch);
  EXPECT_TRUE(ExitedWith(result, 1));
  EXPECT_TRUE(SameBytes(Log({"Building all.mak ...", " Loading big.var ..."}), result.Out));
  EXPECT_TRUE(IsOneReportLine(result.Err, ""));
}

}  // namespace

}  // namespace prsloom::e2e
