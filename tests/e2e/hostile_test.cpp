// Hostile inputs, generated at run time: cycles, deep but legal nesting, huge
// lines, names and tables, every byte value, pages written over the files
// being read, and values that double in size. Every run must end by itself,
// within its CPU and memory limits, with the status and log it owes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"

namespace prsloom::e2e {

namespace {

using namespace std::string_literals;

constexpr unsigned long long MiB = 1ull << 20;

using Files = std::vector<std::pair<std::string, std::string>>;

class Hostile : public testing::Test {
 protected:
  void Put(const Files& files) {
    for (const auto& [name, bytes] : files) WriteBytes(temp_.Path + "/" + name, bytes);
  }

  // Runs the program in the folder with 2 s of CPU time and 256 MiB of
  // address space (a sanitizer build gets ten times the time and no memory
  // limit, since its shadow memory alone is larger), plus `limits`.
  RunResult Run(const std::vector<std::string>& args, std::vector<ChildLimit> limits = {}) {
    RunSpec launch;
    launch.Folder = temp_.Path;
    launch.Args = args;
    launch.Limits = std::move(limits);
    launch.Limits.push_back({RLIMIT_CPU, UnderSanitizer ? 20ull : 2ull});
    if (!UnderSanitizer) launch.Limits.push_back({RLIMIT_AS, 256 * MiB});
    launch.TimeoutSeconds = 120;  // a backstop for a busy machine: the CPU limit decides
    return RunChild(launch);
  }

  std::string Read(const std::string& name) { return ReadBytes(temp_.Path + "/" + name); }

  TempFolder temp_;
};

// A run that must stop: its log, after `lead`, repeats `cycle` one level
// deeper each line from `cycleStart` to depth 255, then ends with `last` at
// depth `lastDepth`. An empty cycle means `last` follows `lead` directly.
struct StopCase {
  const char* why;
  Files files;
  std::string lead;
  int cycleStart;
  std::vector<std::string> cycle;
  int lastDepth;
  std::string last;
};

TEST_F(Hostile, CyclesStopWithAReason) {
  const std::string toPage = "%v.var\r\n~t.tpl>p.html\r\n";
  const std::string madePage =
      Log({"Building all.mak ...", " Loading v.var ...", " Making p.html ..."});
  const StopCase cases[] = {
      {"a template that includes itself",
       {{"all.mak", toPage}, {"v.var", "T=t.tpl\r\n"}, {"t.tpl", "<~T~>"}},
       madePage,
       2,
       {"Processing t.tpl ..."},
       DeepestDepth,
       "Nesting too deep: t.tpl"},
      {"a template that includes itself through two others",
       {{"all.mak", toPage},
        {"v.var", "T=t.tpl\r\nU=u.tpl\r\nW=w.tpl\r\n"},
        {"t.tpl", "~U~"},
        {"u.tpl", "u~W~"},
        {"w.tpl", "~T~w"}},
       madePage,
       2,
       {"Processing t.tpl ...", "Processing u.tpl ...", "Processing w.tpl ..."},
       DeepestDepth,
       "Nesting too deep: w.tpl"},
      {"a listing whose script starts the same listing again",
       {{"all.mak", "@e=l.lst#all.mak\r\n"}, {"l.lst", "one\r\ntwo\r\n"}},
       "",
       0,
       {"Building all.mak ...", "Listing l.lst ..."},
       DeepestDepth,
       "Nesting too deep: all.mak"},
      {"a variable that refers to itself",
       {{"all.mak", "%v.var\r\n#^a^\r\n"}, {"v.var", "a=^a^\r\n"}},
       Log({"Building all.mak ...", " Loading v.var ..."}),
       0,
       {},
       0,
       "all.mak: Recursive var (a)"},
      {"a cycle of three variables, the last naming the first in capitals",
       {{"all.mak", "%v.var\r\n#^a^\r\n"}, {"v.var", "a=^b^\r\nb=x^c^\r\nc=^A^y\r\n"}},
       Log({"Building all.mak ...", " Loading v.var ..."}),
       0,
       {},
       0,
       "all.mak: Recursive var (A)"},
      {"a file reference whose name refers to itself",
       {{"all.mak", "%v.var\r\n#~T~\r\n"}, {"v.var", "T=~T~.tpl\r\n"}},
       Log({"Building all.mak ...", " Loading v.var ..."}),
       0,
       {},
       0,
       "all.mak: Recursive var (T)"},
      {"a value whose file reference reads a template that refers back to it",
       {{"all.mak", "%v.var\r\n#^a^\r\n"}, {"v.var", "a=~T~\r\nT=t.tpl\r\n"}, {"t.tpl", "^a^"}},
       Log({"Building all.mak ...", " Loading v.var ..."}),
       1,
       {"Processing t.tpl ..."},
       DeepestDepth,
       "Nesting too deep: t.tpl"},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.why);
    TempFolder folder;
    for (const auto& [name, bytes] : c.files) WriteBytes(folder.Path + "/" + name, bytes);
    std::string out = c.lead;
    if (!c.cycle.empty()) {
      for (int depth = c.cycleStart; depth <= DeepestDepth; ++depth) {
        out += Indented(depth,
                        c.cycle[static_cast<std::size_t>(depth - c.cycleStart) % c.cycle.size()]);
      }
    }
    out += Indented(c.lastDepth, c.last);
    RunSpec launch;
    launch.Folder = folder.Path;
    launch.Limits = {{RLIMIT_CPU, UnderSanitizer ? 20ull : 2ull}};
    const RunResult result = RunChild(launch);
    EXPECT_TRUE(ExitedWith(result, 1));
    EXPECT_TRUE(SameBytes(out, result.Out));
    EXPECT_TRUE(SameBytes("", result.Err));
  }
}

TEST_F(Hostile, LongVariableChainNeedsNoDeepStack) {
  constexpr int Links = 100000;
  std::string vars;
  for (int i = 1; i < Links; ++i) {
    vars += "link" + std::to_string(i) + "=<^link" + std::to_string(i + 1) + "^>\r\n";
  }
  vars += "link" + std::to_string(Links) + "=end\r\n";
  Put({{"chain.var", vars}, {"t.tpl", "^link1^"}, {"all.mak", "%chain.var\r\n~t.tpl>p.html\r\n"}});
  const RunResult result = Run({}, {{RLIMIT_STACK, 1 * MiB}});
  ASSERT_TRUE(ExitedWith(result, 0)) << Visible(result.Err);
  EXPECT_TRUE(SameBytes(Log({"Building all.mak ...", " Loading chain.var ...", " Making p.html ...",
                             "  Processing t.tpl ...", "Done."}),
                        result.Out));
  EXPECT_EQ(std::string(Links - 1, '<') + "end" + std::string(Links - 1, '>'), Read("p.html"));
}

TEST_F(Hostile, HugeLinesAndPages) {
  const std::string line(100 * MiB, 'x');
  Put({{"all.mak", ";" + line + "\r\n~t.tpl>p.html\r\n#b.mak\r\n"},
       {"b.mak", ""},
       {"t.tpl", line}});
  const RunResult result = Run({});
  ASSERT_TRUE(ExitedWith(result, 0)) << Visible(result.Err);
  EXPECT_TRUE(SameBytes(Log({"Building all.mak ...", " Making p.html ...", "  Processing t.tpl ...",
                             " Building b.mak ...", "Done."}),
                        result.Out));
  EXPECT_TRUE(line == Read("p.html"));
}

TEST_F(Hostile, CompressionOfBlanksWithoutEnd) {
  Put({{"all.mak", "~t.tpl>p.html\r\n"},
       {"t.tpl", "a" + std::string(64 * MiB, ' ') + "\r\n" + std::string(MiB, ' ') + "b"}});
  const std::pair<const char*, std::string> levels[] = {{"/c1", "a \r\nb"}, {"/c2", "a b"}};
  for (const auto& [option, page] : levels) {
    SCOPED_TRACE(option);
    const RunResult result = Run({option, "all.mak"});
    ASSERT_TRUE(ExitedWith(result, 0)) << Visible(result.Err);
    EXPECT_TRUE(SameBytes(page, Read("p.html")));
  }
}

TEST_F(Hostile, MegabyteNames) {
  const std::string name(MiB, 'n');
  // The name of a variable has no limit where it is defined by "=" and where a
  // template refers to it; as a file name it is one that no file has.
  Put({{"all.mak", "%v.var\r\n~t.tpl>p.html\r\n~u.tpl>q.html\r\n"},
       {"v.var", name + "=found\r\nG=^long^\r\n$long\r\n" + name + "\r\n$\r\n"},
       {"t.tpl", "[^" + name + "^]"},
       {"u.tpl", "~G~"}});
  const RunResult result = Run({});
  EXPECT_TRUE(ExitedWith(result, 1));
  EXPECT_TRUE(
      SameBytes(Log({"Building all.mak ...", " Loading v.var ...", " Making p.html ...",
                     "  Processing t.tpl ...", " Making q.html ...", "  Processing u.tpl ...",
                     "   Processing " + name + "\r\n ...", "   File not found: " + name + "\r\n"}),
                result.Out));
  EXPECT_EQ("[found]", Read("p.html"));
  EXPECT_EQ("", Read("q.html"));
}

TEST_F(Hostile, AMillionVariablesEachReferencedOnce) {
  constexpr int Count = 1000000;
  std::string vars, page, want;
  for (int i = 0; i < Count; ++i) {
    const std::string n = std::to_string(i);
    vars += "v" + n + "=" + n + ",\r\n";
    page += "^V" + n + "^";
    want += n + ",";
  }
  Put({{"all.mak", "%v.var\r\n~t.tpl>p.html\r\n"}, {"v.var", vars}, {"t.tpl", page}});
  const RunResult result = Run({});
  ASSERT_TRUE(ExitedWith(result, 0)) << Visible(result.Err);
  EXPECT_TRUE(want == Read("p.html"));
}

TEST_F(Hostile, AListOfAHundredThousandEmptyLines) {
  constexpr int Count = 100000;
  Put({{"all.mak", "@e=l.lst#b.mak\r\n~t.tpl>\r\n"},
       {"l.lst", std::string(Count, '\n')},
       {"b.mak", ""},
       {"t.tpl", "[^e^]"}});
  std::string want = Log({"Building all.mak ...", " Listing l.lst ..."});
  for (int i = 0; i < Count; ++i) want += "  Building b.mak ...\r\n";
  want += Log({" Making  ...", "  Processing t.tpl ..."}) + "[]Done.\r\n";
  const RunResult result = Run({});
  ASSERT_TRUE(ExitedWith(result, 0)) << Visible(result.Err);
  EXPECT_TRUE(SameBytes(want, result.Out));
}

// Every byte but those that end a line or a file, and but "^", which would
// open a reference, appears in a variable's name, in its value, in a list
// entry and in a template, and comes out unchanged; in a template, which has
// no lines, CR, LF and Ctrl-Z are data too.
TEST_F(Hostile, EveryByteValueIsData) {
  std::string vars, tpl, want, list, listWant;
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    if (c == '^') continue;
    if (c == '\n' || c == '\r' || c == 26) {
      tpl += c;
      want += c;
      continue;
    }
    const std::string name = "n"s + c + "n";  // "=" in a name would end it: that byte goes first
    if (c != '=') {
      vars += name + "=v" + c + "v\r\n";
      tpl += "^" + name + "^" + c;  // after the reference, so that a "~" finds no second one
      // Names match whatever their case: nAn is the later defined nan.
      const char defined = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      want += "v"s + defined + "v" + c;
    }
    list += "e"s + c + "\r\n";
    listWant += Log({"  Building b.mak ...", "   Making  ...", "    Processing e.tpl ..."}) + "[e" +
                c + "]";
  }
  Put({{"all.mak", "%v.var\r\n~t.tpl>p.html\r\n@e=l.lst#b.mak\r\n"},
       {"v.var", vars},
       {"t.tpl", tpl},
       {"l.lst", list},
       {"b.mak", "~e.tpl>\r\n"},
       {"e.tpl", "[^e^]"}});
  const RunResult result = Run({});
  ASSERT_TRUE(ExitedWith(result, 0)) << Visible(result.Err);
  EXPECT_TRUE(SameBytes(want, Read("p.html")));
  EXPECT_TRUE(SameBytes(Log({"Building all.mak ...", " Loading v.var ...", " Making p.html ...",
                             "  Processing t.tpl ...", " Listing l.lst ..."}) +
                            listWant + "Done.\r\n",
                        result.Out));
}

// A NUL byte ends a name for the operating system, but not for the program:
// a name whose part before the NUL names a real file is still missing.
TEST_F(Hostile, NulInAFileNameIsNoFile) {
  const std::string name = "real\0x"s;
  const std::pair<std::string, std::string> cases[] = {
      {"#" + name, Log({" Building " + name + " ...", " File not found: " + name})},
      {"%" + name, Log({" Loading " + name + " ...", " File not found: " + name})},
      {"@e=" + name + "#real", Log({" Listing " + name + " ...", " File not found: " + name})},
      {"~" + name + ">",
       Log({" Making  ...", "  Processing " + name + " ...", "  File not found: " + name})},
  };
  for (const auto& [line, log] : cases) {
    SCOPED_TRACE(Visible(line));
    TempFolder folder;
    WriteBytes(folder.Path + "/all.mak", line + "\r\n");
    WriteBytes(folder.Path + "/real", "");
    const RunResult result = RunIn(folder.Path, {});
    EXPECT_TRUE(ExitedWith(result, 1));
    EXPECT_TRUE(SameBytes(Log({"Building all.mak ..."}) + log, result.Out));
    EXPECT_TRUE(SameBytes("", result.Err));
  }
}

// A page made over a file that is still being read: the reader goes on with
// what it has, and what is left of the file after the page is all it finds.
struct OverwriteCase {
  const char* why;
  Files files;
  std::string wantLog;
  Files wantFiles;  // files whose bytes the run decides
};

TEST_F(Hostile, PagesWrittenOverFilesBeingRead) {
  const std::string longScript = "~t.tpl>all.mak\r\n" + std::string(70000, ';') + "\r\n#b.mak\r\n";
  const OverwriteCase cases[] = {
      {"the script being run, which the reader holds whole",
       {{"all.mak", "~t.tpl>all.mak\r\n~t.tpl>after.html\r\n"}, {"t.tpl", "; page\r\n"}},
       Log({"Building all.mak ...", " Making all.mak ...", "  Processing t.tpl ...",
            " Making after.html ...", "  Processing t.tpl ...", "Done."}),
       {{"all.mak", "; page\r\n"}, {"after.html", "; page\r\n"}}},
      {"the script being run, past the part the reader holds",
       {{"all.mak", longScript}, {"t.tpl", "; page\r\n"}, {"b.mak", ""}},
       Log({"Building all.mak ...", " Making all.mak ...", "  Processing t.tpl ...", "Done."}),
       {{"all.mak", "; page\r\n"}}},
      {"the list file of the listing",
       {{"all.mak", "@e=l.lst#b.mak\r\n"},
        {"l.lst", "one\r\ntwo\r\n"},
        {"b.mak", "~t.tpl>l.lst\r\n"},
        {"t.tpl", "[^e^]"}},
       Log({"Building all.mak ...", " Listing l.lst ...", "  Building b.mak ...",
            "   Making l.lst ...", "    Processing t.tpl ...", "  Building b.mak ...",
            "   Making l.lst ...", "    Processing t.tpl ...", "Done."}),
       {{"l.lst", "[two]"}}},
      {"the page's own template, created empty before it is read",
       {{"all.mak", "~t.tpl>t.tpl\r\n"}, {"t.tpl", "gone"}},
       Log({"Building all.mak ...", " Making t.tpl ...", "  Processing t.tpl ...", "Done."}),
       {{"t.tpl", ""}}},
  };
  for (const OverwriteCase& c : cases) {
    SCOPED_TRACE(c.why);
    TempFolder folder;
    for (const auto& [name, bytes] : c.files) WriteBytes(folder.Path + "/" + name, bytes);
    const RunResult result = RunIn(folder.Path, {});
    EXPECT_TRUE(ExitedWith(result, 0));
    EXPECT_TRUE(SameBytes(c.wantLog, result.Out));
    for (const auto& [name, bytes] : c.wantFiles) {
      EXPECT_TRUE(SameBytes(bytes, ReadBytes(folder.Path + "/" + name))) << name;
    }
  }
}

// Variables a1 to aN, each the next one twice over (a1=^a2^^a2^, ...), and
// then `leaf`, the line that defines a(N+1).
std::string Doublings(int n, const std::string& leaf) {
  std::string vars;
  for (int i = 1; i <= n; ++i) {
    const std::string next = "^a" + std::to_string(i + 1) + "^";
    vars += "a" + std::to_string(i) + "=" + next + next + "\r\n";
  }
  return vars + leaf + "\r\n";
}

TEST_F(Hostile, TwentyFiveDoublingsSucceed) {
  Put({{"all.mak", "%v.var\r\n~t.tpl>p.html\r\n"},
       {"v.var", Doublings(25, "a26=x")},
       {"t.tpl", "^a1^"}});
  const RunResult result = Run({});
  ASSERT_TRUE(ExitedWith(result, 0)) << Visible(result.Err);
  EXPECT_TRUE(std::string(1 << 25, 'x') == Read("p.html"));
}

// A page of 2^40 MiB is made in pieces, in bounded memory, so it is never
// refused for its memory: it stops where the system refuses to write it,
// here at a file-size limit, and is left empty like any page that stops.
TEST_F(Hostile, FortyDoublingsStopWhereThePageCannotBeWritten) {
  if (UnderSanitizer) GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
  Put({{"all.mak", "~e.tpl>early.html\r\n%v.var\r\n~t.tpl>p.html\r\n"},
       {"e.tpl", "early"},
       {"v.var", Doublings(40, "$a41\r\n" + std::string(MiB, 'x') + "\r\n$")},
       {"t.tpl", "^a1^"}});
  const RunResult result = Run({}, {{RLIMIT_FSIZE, 64 * MiB}});
  EXPECT_TRUE(ExitedWith(result, 1));
  EXPECT_TRUE(
      SameBytes(Log({"Building all.mak ...", " Making early.html ...", "  Processing e.tpl ...",
                     " Loading v.var ...", " Making p.html ...", "  Processing t.tpl ..."}),
                result.Out));
  ASSERT_FALSE(result.Err.empty());
  EXPECT_EQ(result.Err.size() - 1, result.Err.find('\n')) << "one line: " << Visible(result.Err);
  EXPECT_EQ("early", Read("early.html"));
  EXPECT_EQ("", Read("p.html"));
}

// Sets an environment variable for the life of the object.
struct ScopedEnv {
  std::string Name;
  bool Had;
  std::string Old;
  ScopedEnv(const char* name, const char* value) : Name(name) {
    const char* old = std::getenv(name);
    Had = old != nullptr;
    if (Had) Old = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (Had) {
      ::setenv(Name.c_str(), Old.c_str(), 1);
    } else {
      ::unsetenv(Name.c_str());
    }
  }
};

// Two runs of the example site that differ in the path of the current folder,
// the time zone, the locale and the umask write the same log and pages.
TEST(Determinism, SameInputsSameOutputs) {
  struct Setting {
    std::string subFolder;
    const char* tz;
    const char* locale;
    mode_t umask;
  };
  const Setting settings[] = {{"", "UTC", "C", 022},
                              {"a/much/deeper/folder", "Pacific/Kiritimati", "C.UTF-8", 077}};
  std::vector<std::pair<RunResult, Tree>> runs;
  for (const Setting& s : settings) {
    TempFolder folder;
    const std::string site = s.subFolder.empty() ? folder.Path : folder.Path + "/" + s.subFolder;
    CopyTree(Paths().Examples + "/site", site);
    const Tree before = ListTree(site);
    const ScopedEnv tz("TZ", s.tz);
    const ScopedEnv locale("LC_ALL", s.locale);
    const mode_t old = ::umask(s.umask);
    RunResult result = RunIn(site, {});
    ::umask(old);
    ASSERT_TRUE(ExitedWith(result, 0)) << Visible(result.Err);
    Tree written = ListTree(site);
    ASSERT_NE(before, written);
    runs.emplace_back(std::move(result), std::move(written));
  }
  EXPECT_TRUE(SameBytes(runs[0].first.Out, runs[1].first.Out));
  EXPECT_TRUE(SameTree(runs[0].second, runs[1].second));
}

}  // namespace

}  // namespace prsloom::e2e
