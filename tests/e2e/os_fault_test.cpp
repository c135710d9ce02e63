// Failures that the operating system reports, end to end: standard output
// that cannot be written, pages that cannot be created or written, inputs
// that exist but cannot be read, and too many open files. Each run must end
// with exit status 1 (never a signal), its log up to the failure followed by
// exactly one report line that names the file and the reason, no "Done.",
// earlier pages unchanged, the page being made empty and no later page.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e_support.h"

namespace prsloom::e2e {

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// Where the child's standard output goes. Merged: into one file with standard
// error, so that the order of the log and the report shows.
enum class Stdout { Merged, DevFull, ReaderGone, ReaderQuits };

struct FaultSpec {
  std::string Folder;
  std::vector<std::string> Args;
  Stdout Out = Stdout::Merged;
  std::vector<int> Closed;  // standard streams closed at start, as with ">&-"
  std::vector<ChildLimit> Limits;
};

struct FaultResult {
  std::string Streams;    // standard error, and standard output too when merged
  std::string FirstByte;  // what a reader that quits took (Stdout::ReaderQuits)
  int Status = -1;
  int Signal = 0;
  std::string Failure;  // why the child did not run to its end by itself
};

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void StartFaultChild(const FaultSpec& launch, char* const* argv, char* const* envp,
                                  const char* streams, int pipeOut) {
  if (::chdir(launch.Folder.c_str()) != 0) ::_exit(127);
  const int in = ::open("/dev/null", O_RDONLY);
  if (in < 0 || ::dup2(in, 0) < 0) ::_exit(127);
  const int file = ::open(streams, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) ::_exit(127);
  int out = file;
  if (launch.Out == Stdout::DevFull) out = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (launch.Out == Stdout::ReaderGone || launch.Out == Stdout::ReaderQuits) out = pipeOut;
  if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(file, 2) < 0) ::_exit(127);
  for (const int fd : launch.Closed) ::close(fd);
  for (const ChildLimit& limit : launch.Limits) {
    const rlimit value{static_cast<rlim_t>(limit.Max), static_cast<rlim_t>(limit.Max)};
    if (::setrlimit(limit.Resource, &value) != 0) ::_exit(127);
  }
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

FaultResult RunFault(const FaultSpec& launch) {
  FaultResult result;
  TempFolder logs;
  const std::string streams = logs.Path + "/streams";
  std::vector<std::string> words{Paths().Program};
  words.insert(words.end(), launch.Args.begin(), launch.Args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> settings = ChildEnvironment({});
  std::vector<char*> envp;
  for (std::string& setting : settings) envp.push_back(setting.data());
  envp.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  const bool piped = launch.Out == Stdout::ReaderGone || launch.Out == Stdout::ReaderQuits;
  if (piped && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    result.Failure = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  // A reader gone before the first write: no one holds the reading end.
  if (launch.Out == Stdout::ReaderGone) ::close(std::exchange(pipeFds[0], -1));
  const pid_t pid = ::fork();
  if (pid < 0) {
    result.Failure = std::string("fork: ") + std::strerror(errno);
    return result;
  }
  if (pid == 0) StartFaultChild(launch, argv.data(), envp.data(), streams.c_str(), pipeFds[1]);
  if (piped) ::close(pipeFds[1]);
  if (launch.Out == Stdout::ReaderQuits) {
    // Like "| head -c1": one byte, then the reader is gone.
    char byte;
    if (::read(pipeFds[0], &byte, 1) == 1) result.FirstByte.assign(1, byte);
    ::close(pipeFds[0]);
  }

  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      result.Failure = std::string("waitpid: ") + std::strerror(errno);
      return result;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      result.Failure = "the program hung and was killed";
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(status)) result.Status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) {
    result.Signal = WTERMSIG(status);
    result.Failure = std::string("the program died by signal ") + strsignal(result.Signal);
  }
  if (result.Status == 127) result.Failure = "the program could not be started";
  result.Streams = ReadBytes(streams);
  return result;
}

testing::AssertionResult EndedWithFailure(const FaultResult& result) {
  if (!result.Failure.empty()) return testing::AssertionFailure() << result.Failure;
  if (result.Status != 1) return testing::AssertionFailure() << "exit status " << result.Status;
  return testing::AssertionSuccess();
}

// Success when `streams` is `log` and then one line that holds `name` and `reason`.
testing::AssertionResult LogThenReport(const std::string& streams, const std::string& log,
                                       const std::string& name, const std::string& reason) {
  if (streams.compare(0, log.size(), log) != 0) {
    return testing::AssertionFailure() << "the log before the report differs: " << Visible(streams);
  }
  const std::string report = streams.substr(log.size());
  if (report.find(reason) == std::string::npos) {
    return testing::AssertionFailure()
           << "the report misses \"" << reason << "\": " << Visible(report);
  }
  return IsOneReportLine(report, name);
}

class OsFault : public testing::Test {
 protected:
  void Put(const Files& files) {
    for (const auto& [name, bytes] : files) WriteBytes(temp_.Path + "/" + name, bytes);
  }

  TempFolder temp_;
};

void SkipWithout(const char* path, const char* what) {
  if (::access(path, F_OK) != 0) GTEST_SKIP() << path << " is missing: " << what;
}

constexpr unsigned long long KiB = 1ull << 10;

// One faulty line between an earlier and a later page.
std::string AroundEarlyAndLate(const std::string& line) {
  return "~t.tpl>early.html\r\n" + line + "\r\n~t.tpl>late.html\r\n";
}

struct FaultCase {
  const char* why;
  std::string line;        // the faulty line of the script
  Files files;             // beside all.mak and t.tpl
  std::string unreadable;  // made a link to /proc/self/mem, which opens but cannot be read
  std::vector<ChildLimit> limits;
  std::vector<std::string> log;  // after the early page's lines
  std::string name;              // what the report names
  std::string reason;
  Files pages;  // the pages the run leaves, beside early.html
};

// Pages and inputs: standard output and standard error go to one file, so the
// log written before the failure shows, and shows before the report.
TEST_F(OsFault, PagesAndInputsThatFail) {
  SkipWithout("/dev/full", "no device that is always full");
  SkipWithout("/proc/self/mem", "no file that exists but cannot be read");
  const FaultCase cases[] = {
      {"a page on a full device",
       "~t.tpl>/dev/full",
       {},
       "",
       {},
       {" Making /dev/full ...", "  Processing t.tpl ..."},
       "/dev/full",
       std::strerror(ENOSPC),
       {}},
      {"a page in a folder that does not exist",
       "~t.tpl>none/p.html",
       {},
       "",
       {},
       {" Making none/p.html ..."},
       "none/p.html",
       std::strerror(ENOENT),
       {}},
      {"a page cut by the limit on file size",
       "~big.tpl>big.html",
       {{"big.tpl", std::string(1024 * KiB, 'b')}},
       "",
       {{RLIMIT_FSIZE, 64 * KiB}},
       {" Making big.html ...", "  Processing big.tpl ..."},
       "big.html",
       std::strerror(EFBIG),
       {{"big.html", ""}}},
      {"a variable file that cannot be read",
       "%mem.var",
       {},
       "mem.var",
       {},
       {" Loading mem.var ..."},
       "mem.var",
       std::strerror(EIO),
       {}},
      {"a list file that cannot be read",
       "@e=mem.lst#b.mak",
       {{"b.mak", ""}},
       "mem.lst",
       {},
       {" Listing mem.lst ..."},
       "mem.lst",
       std::strerror(EIO),
       {}},
      {"a template read by a file reference that cannot be read",
       "%v.var\r\n~f.tpl>p.html",
       {{"v.var", "M=mem.tpl\r\n"}, {"f.tpl", "[~M~]"}},
       "mem.tpl",
       {},
       {" Loading v.var ...", " Making p.html ...", "  Processing f.tpl ...",
        "   Processing mem.tpl ..."},
       "mem.tpl",
       std::strerror(EIO),
       {{"p.html", ""}}},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.why);
    TempFolder folder;
    Tree want;
    Files files = c.files;
    files.emplace_back("all.mak", AroundEarlyAndLate(c.line));
    files.emplace_back("t.tpl", "page");
    for (const auto& [name, bytes] : files) {
      WriteBytes(folder.Path + "/" + name, bytes);
      want[name] = bytes;
    }
    if (!c.unreadable.empty()) {
      ASSERT_EQ(0, ::symlink("/proc/self/mem", (folder.Path + "/" + c.unreadable).c_str()));
    }
    want["early.html"] = "page";
    for (const auto& [name, bytes] : c.pages) want[name] = bytes;
    std::vector<std::string> log = {"Building all.mak ...", " Making early.html ...",
                                    "  Processing t.tpl ..."};
    log.insert(log.end(), c.log.begin(), c.log.end());

    const FaultResult result = RunFault({folder.Path, {}, Stdout::Merged, {}, c.limits});
    EXPECT_TRUE(EndedWithFailure(result));
    EXPECT_TRUE(LogThenReport(result.Streams, Log(log), c.name, c.reason));
    Tree got = ListTree(folder.Path);
    if (!c.unreadable.empty()) got.erase(c.unreadable);  // the link lists as /proc/self/mem
    EXPECT_TRUE(SameTree(want, got));
  }
}

// A page whose template holds 3000 file references writes more log than the
// buffer of standard output holds, so the first write to standard output
// comes while that page is being made.
const Files LogOverflowSite = {
    {"all.mak", "%v.var\r\n~t.tpl>early.html\r\n~many.tpl>p.html\r\n~t.tpl>late.html\r\n"},
    {"v.var", "S=s.tpl\r\n"},
    {"t.tpl", "page"},
    {"s.tpl", "s"},
    {"many.tpl",
     [] {
       std::string text;
       for (int i = 0; i < 3000; ++i) text += "~S~";
       return text;
     }()},
};

struct StdoutCase {
  const char* why;
  Stdout out;
  std::vector<int> closed;
  std::string reason;  // empty: standard error is closed, no report can be seen
};

TEST_F(OsFault, StandardOutputThatFailsMidRun) {
  SkipWithout("/dev/full", "no device that is always full");
  const StdoutCase cases[] = {
      {"standard output on a full device", Stdout::DevFull, {}, std::strerror(ENOSPC)},
      {"standard output closed", Stdout::Merged, {1}, std::strerror(EBADF)},
      // With standard input closed too, the script takes number 0 and a page
      // would take number 1, were it free.
      {"standard input and output closed", Stdout::Merged, {0, 1}, std::strerror(EBADF)},
      {"standard output and standard error closed", Stdout::Merged, {1, 2}, ""},
      {"all three standard streams closed", Stdout::Merged, {0, 1, 2}, ""},
      {"a pipe whose reader is gone", Stdout::ReaderGone, {}, std::strerror(EPIPE)},
  };
  for (const StdoutCase& c : cases) {
    SCOPED_TRACE(c.why);
    TempFolder folder;
    Tree want;
    for (const auto& [name, bytes] : LogOverflowSite) {
      WriteBytes(folder.Path + "/" + name, bytes);
      want[name] = bytes;
    }
    // No page takes the place of a closed stream: the log never lands in one.
    want["early.html"] = "page";
    want["p.html"] = "";
    const FaultResult result = RunFault({folder.Path, {}, c.out, c.closed, {}});
    EXPECT_TRUE(EndedWithFailure(result));
    if (c.reason.empty()) {
      EXPECT_TRUE(SameBytes("", result.Streams));
    } else {
      EXPECT_TRUE(LogThenReport(result.Streams, "", "standard output", c.reason));
    }
    EXPECT_TRUE(SameTree(want, ListTree(folder.Path)));
  }
}

// As "| head -c1": the reader takes the first byte and goes. Whether the first
// write fits into the pipe before it goes is up to timing, so the pages are
// each complete or empty, and the end is the same failure.
TEST_F(OsFault, APipeWhoseReaderQuitsAfterOneByte) {
  Put(LogOverflowSite);
  const FaultResult result = RunFault({temp_.Path, {}, Stdout::ReaderQuits, {}, {}});
  EXPECT_TRUE(EndedWithFailure(result));
  EXPECT_EQ("B", result.FirstByte);
  EXPECT_TRUE(LogThenReport(result.Streams, "", "standard output", std::strerror(EPIPE)));
  Tree got = ListTree(temp_.Path);
  EXPECT_EQ("page", got["early.html"]);
  const std::string page = got["p.html"];
  EXPECT_TRUE(page.empty() || page == std::string(3000, 's')) << Visible(page);
  if (got.count("late.html") != 0) {
    EXPECT_EQ("page", got["late.html"]);
  }
}

// The steps of one level of a chain of scripts, each of which opens a file.
enum class ChainStep { Script, Page, Template };

// The log of a chain of scripts s0.mak, s1.mak, ... down to `level`, each
// making the page pN.html from t.tpl before it includes the next one when
// `pages` is set, up to `last`, the step of `level` that failed: the open of
// the script, or with `pages` the creation of its page or the open of its
// template.
std::string ChainLog(int level, bool pages, ChainStep last) {
  std::string log;
  for (int i = 0; i <= level; ++i) {
    const std::string n = std::to_string(i);
    const std::size_t depth = static_cast<std::size_t>(i);
    log += std::string(depth, ' ') + "Building s" + n + ".mak ...\r\n";
    if (!pages || (i == level && last == ChainStep::Script)) continue;
    log += std::string(depth + 1, ' ') + "Making p" + n + ".html ...\r\n";
    if (i == level && last == ChainStep::Page) continue;
    log += std::string(depth + 2, ' ') + "Processing t.tpl ...\r\n";
  }
  return log;
}

// The file that `step` of `level` opens.
std::string ChainFile(int level, ChainStep step) {
  const std::string n = std::to_string(level);
  return step == ChainStep::Script ? "s" + n + ".mak" : step == ChainStep::Page ? "p" + n + ".html" : "t.tpl";
}

// With 16 descriptors, a chain of 20 scripts, each holding its own open,
// runs out of them: the report is the system's, not "File not found", for
// a script and, when every level makes a page, for the page or template
// that the last free descriptor leaves no room for.
TEST_F(OsFault, TooManyOpenFiles) {
  constexpr int Levels = 20;
  for (const bool pages : {false, true}) {
    SCOPED_TRACE(pages ? "a page on every level" : "scripts only");
    TempFolder folder;
    WriteBytes(folder.Path + "/t.tpl", "page");
    for (int i = 0; i < Levels; ++i) {
      const std::string n = std::to_string(i);
      WriteBytes(folder.Path + "/s" + n + ".mak", (pages ? "~t.tpl>p" + n + ".html\r\n" : "") +
                                                      "#s" + std::to_string(i + 1) + ".mak\r\n");
    }
    WriteBytes(folder.Path + "/s" + std::to_string(Levels) + ".mak", "; the deepest\r\n");
    const FaultResult result =
        RunFault({folder.Path, {"s0.mak"}, Stdout::Merged, {}, {{RLIMIT_NOFILE, 16}}});
    EXPECT_TRUE(EndedWithFailure(result));
    // The level that fails depends on the descriptors that the process
    // starts with: the one whose log is followed by the report alone.
    int failed = -1;
    ChainStep failedStep = ChainStep::Script;
    for (int level = 1; level < Levels && failed < 0; ++level) {
      for (const ChainStep step : {ChainStep::Script, ChainStep::Page, ChainStep::Template}) {
        if ((pages || step == ChainStep::Script) &&
            LogThenReport(result.Streams, ChainLog(level, pages, step), ChainFile(level, step),
                          std::strerror(EMFILE))) {
          failed = level;
          failedStep = step;
          break;
        }
      }
    }
    ASSERT_GT(failed, 3) << Visible(result.Streams);
    const Tree got = ListTree(folder.Path);
    // Each page before the failing level is whole; that level's is empty
    // when its template was what failed, and not there when it was never made.
    const int pagesMade = !pages ? 0 : failedStep == ChainStep::Template ? failed + 1 : failed;
    for (int i = 0; i < pagesMade; ++i) {
      const std::string page = "p" + std::to_string(i) + ".html";
      EXPECT_EQ(i < failed ? "page" : "", got.count(page) != 0 ? got.at(page) : "(none)") << page;
    }
    EXPECT_EQ(std::size_t(Levels + 2 + pagesMade), got.size());
  }
}

}  // namespace

}  // namespace prsloom::e2e
