/*
 * Runs the program under test as a child process and compares what it leaves behind with what a
 * test expects. RunIn fills a RunSpec, and RunChild hands it to RunChildOnce, which forks, gathers
 * both output streams through pipes and returns a RunResult. RunChild usually repeats the run on a
 * copy of the folder and compares the two. File trees are read into maps from relative name to
 * bytes, so a tree on disk and an expected one can be compared or overlaid in memory. Checks
 * return AssertionResult, so the calling test decides whether a mismatch ends it.
 */
#include "e2e_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace prsloom::e2e {

namespace fs = std::filesystem;

// The object is built from the build macros on the first call and handed out by mutable reference.
// The command line must therefore be applied before RegisterFixtureTests, which builds its folder
// names from these values, while Program is read anew at each run.
E2ePaths& Paths() {
  static E2ePaths paths{PRSLOOM_E2E_PROGRAM, PRSLOOM_E2E_CASES, PRSLOOM_E2E_EXAMPLES,
                        PRSLOOM_E2E_EXPECTED_EXAMPLES, PRSLOOM_E2E_EXPLAINED};
  return paths;
}

// mkdtemp replaces the X's in place, so it needs a writable, NUL-ended buffer rather than the
// string itself. On failure Path stays empty, which tests check before they use the folder.
TempFolder::TempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = (base != nullptr && *base != '\0') ? base : "/tmp";
  pattern += "/prsloom-e2e-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary folder from " << pattern << ": "
                  << std::strerror(errno);
    return;
  }
  Path = buffer.data();
}

TempFolder::~TempFolder() {
  if (Path.empty()) return;
  std::error_code error;
  // With the error argument a failed removal is not thrown as a filesystem_error, which would end
  // the process if it left a destructor.
  fs::remove_all(Path, error);
}

bool Exists(const std::string& path) {
  std::error_code error;
  // symlink_status looks at the link itself, so a dangling link counts as existing. IsFolder
  // follows links instead.
  return fs::exists(fs::symlink_status(path, error));
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  const fs::path parent = fs::path(path).parent_path();
  std::error_code error;
  if (!parent.empty()) fs::create_directories(parent, error);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the check makes a failure of the last flush show up in the stream's state. A
  // folder that could not be created shows up there too, since the file then fails to open.
  file.close();
  if (!file) ADD_FAILURE() << "cannot write " << path;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    ADD_FAILURE() << "cannot read " << path;
    return "";
  }
  std::ostringstream bytes;
  // For an empty file this insertion sets failbit on `bytes`, but str() still gives the empty
  // string, so no special case is needed.
  bytes << file.rdbuf();
  return bytes.str();
}

void CopyTree(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::create_directories(to, error);
  // Links are copied as links, not as the files they point to.
  fs::copy(from, to,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing |
               fs::copy_options::copy_symlinks,
           error);
  if (error) ADD_FAILURE() << "cannot copy " << from << " to " << to << ": " << error.message();
}

Tree ListTree(const std::string& root) {
  Tree tree;
  if (!IsFolder(root)) return tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    // is_regular_file follows links, so the second test is what keeps links to files out of the
    // tree.
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    // Names are relative to `root` and use "/", so trees listed from different roots have
    // comparable keys.
    tree[fs::relative(entry.path(), root).generic_string()] = ReadBytes(entry.path().string());
  }
  return tree;
}

// `base` is taken by value, so the caller's tree stays as it was. Files can only be added or
// replaced this way: a name in `base` stays expected even when `over` lacks it.
Tree Overlay(Tree base, const Tree& over) {
  for (const auto& [name, bytes] : over) base[name] = bytes;
  return base;
}

std::vector<std::string> SubFolders(const std::string& root) {
  std::vector<std::string> names;
  if (!IsFolder(root)) return names;
  for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no particular order; sorting keeps the order of test registration
  // stable.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ParseArgs(std::string_view bytes) {
  std::vector<std::string> args;
  if (bytes.empty()) return args;
  // Only one final LF goes. "a\n\nb\n" becomes "a\n\nb" and yields "a", "" and "b"; a lone "\n"
  // becomes empty, and the loop's first pass still yields one empty argument.
  if (bytes.back() == '\n') bytes.remove_suffix(1);
  std::size_t start = 0;
  while (true) {
    const std::size_t end = bytes.find('\n', start);
    args.emplace_back(bytes.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return args;
}

namespace {

// Reads what is ready on `fd` into `sink`; false at the end of the stream.
bool Drain(int fd, std::string& sink) {
  char buffer[65536];
  // One read per call: poll has announced data or an end, but a second read could block and hold
  // up the deadline.
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  // An interrupted or not yet ready read is no end of stream; the caller polls again.
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (got <= 0) return false;
  sink.append(buffer, static_cast<std::size_t>(got));
  return true;
}

// In the child, between fork and exec: only async-signal-safe calls. Reports
// errno on `report` and ends when a step fails.
[[noreturn]] void StartChild(const RunSpec& launch, char* const* argv, char* const* envp, int outFd,
                             int errFd, int report) {
  // Holds the errno of the first step that failed; the later steps are then skipped, so the parent
  // is told the real cause.
  int failed = 0;
  // This comes first, so a relative OutFile, and a relative program path given to execve, are
  // resolved from launch.Folder.
  if (::chdir(launch.Folder.c_str()) != 0) failed = errno;
  const int in = failed ? -1 : ::open("/dev/null", O_RDONLY);
  if (!failed && (in < 0 || ::dup2(in, 0) < 0)) failed = errno;
  // dup2 does not pass on O_CLOEXEC, so descriptors 1 and 2 survive the exec while the original
  // pipe ends close.
  if (!failed && launch.Out == OutMode::Capture && ::dup2(outFd, 1) < 0) failed = errno;
  if (!failed && launch.Out == OutMode::ToFile) {
    const int out = ::open(launch.OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || ::dup2(out, 1) < 0) failed = errno;
  }
  if (!failed && launch.Out == OutMode::Closed) ::close(1);
  if (!failed && ::dup2(errFd, 2) < 0) failed = errno;
  // Limits come after the descriptors are set up, so that a low limit on open files cannot make
  // the steps above fail.
  for (const ChildLimit& limit : launch.Limits) {
    if (failed) break;
    const rlimit value{static_cast<rlim_t>(limit.Max), static_cast<rlim_t>(limit.Max)};
    if (::setrlimit(limit.Resource, &value) != 0) failed = errno;
  }
  if (!failed) {
    ::execve(argv[0], argv, envp);
    failed = errno;
  }
  // Reached only when a step or the exec failed. _exit skips the exit handlers and stdio buffers
  // copied from the test process, which would otherwise run or be flushed twice.
  [[maybe_unused]] ssize_t ignored = ::write(report, &failed, sizeof failed);
  ::_exit(127);
}

}  // namespace

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> settings;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // rfind with position 0 matches only at the start, so this is a prefix test; the "=" keeps
    // longer names that begin alike.
    if (std::string_view(*entry).rfind("PRSLOOM_EXPLAIN=", 0) != 0) settings.emplace_back(*entry);
  }
  settings.insert(settings.end(), extra.begin(), extra.end());
  return settings;
}

// Success when every line of `err` belongs to a warning: a head line
// "PLACE: warning: ..." or an indented line of context after one.
testing::AssertionResult OnlyWarnings(std::string_view err) {
  // Once set, this stays set: after the first head line any line indented by two blanks passes,
  // while one before it fails. Empty input succeeds.
  bool inWarning = false;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    if (end == std::string_view::npos) end = err.size();
    const std::string_view line = err.substr(start, end - start);
    // line[0] is read only after the find succeeded, so the line cannot be empty there.
    if (line.find(": warning: ") != std::string_view::npos && line[0] != ' ') {
      inWarning = true;
    } else if (!(inWarning && line.rfind("  ", 0) == 0)) {
      return testing::AssertionFailure() << "not a warning: " << Visible(line);
    }
    start = end + 1;
  }
  return testing::AssertionSuccess();
}

namespace {

RunResult RunChildOnce(const RunSpec& launch) {
  RunResult result;
  std::vector<std::string> words;
  words.push_back(Paths().Program);
  words.insert(words.end(), launch.Args.begin(), launch.Args.end());
  // argv and envp point into the strings of `words` and `settings`, which must stay unchanged
  // until the fork. Both are built before it because allocating memory is not async-signal-safe in
  // the child.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::vector<std::string> settings = ChildEnvironment(launch.Env);
  std::vector<char*> envp;
  for (std::string& setting : settings) envp.push_back(setting.data());
  envp.push_back(nullptr);

  // With O_CLOEXEC a successful exec closes the child's end of the report pipe, so the parent
  // reads either an errno or the end of the stream.
  int outPipe[2], errPipe[2], reportPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0 ||
      ::pipe2(reportPipe, O_CLOEXEC) != 0) {
    result.Failure = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    result.Failure = std::string("fork: ") + std::strerror(errno);
    return result;
  }
  // StartChild does not return, so the rest runs in the parent alone. It closes its own write ends
  // first, since a pipe reaches its end only when no writer is left.
  if (pid == 0) StartChild(launch, argv.data(), envp.data(), outPipe[1], errPipe[1], reportPipe[1]);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  ::close(reportPipe[1]);

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(launch.TimeoutSeconds);
  // Both streams are watched together; reading one to its end first could deadlock with a child
  // blocked on the other, full pipe. When standard output is not captured, its pipe simply ends at
  // the exec.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int openStreams = 2;
  while (openStreams > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      result.TimedOut = true;
      break;
    }
    const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    for (pollfd& fd : fds) {
      if (fd.fd < 0 || (fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      if (!Drain(fd.fd, fd.fd == outPipe[0] ? result.Out : result.Err)) {
        // poll ignores entries with a negative descriptor, so a finished stream no longer wakes
        // the loop.
        fd.fd = -1;
        --openStreams;
      }
    }
  }
  ::close(outPipe[0]);
  ::close(errPipe[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  int startError = 0;
  // A full int arrives only when StartChild failed; after a successful exec the read returns 0.
  if (::read(reportPipe[0], &startError, sizeof startError) == sizeof startError) {
    result.Failure =
        std::string("cannot start ") + Paths().Program + ": " + std::strerror(startError);
  }
  ::close(reportPipe[0]);
  if (WIFEXITED(status)) result.Status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
  return result;
}

bool SetsExplain(const RunSpec& launch) {
  for (const std::string& setting : launch.Env) {
    if (setting.rfind("PRSLOOM_EXPLAIN=", 0) == 0) return true;
  }
  return false;
}

}  // namespace

RunResult RunChild(const RunSpec& launch) {
  // Without a folder there is no tree to copy, so the single run reports the failed chdir by
  // itself.
  if (SetsExplain(launch) || !IsFolder(launch.Folder)) return RunChildOnce(launch);
  TempFolder twin;
  try {
    // The copy must precede the first run, which may change the folder.
    CopyTree(launch.Folder, twin.Path);
  } catch (const fs::filesystem_error&) {
    return RunChildOnce(launch);  // a tree that cannot be copied, such as a loop of links
  }
  RunResult result = RunChildOnce(launch);
  RunSpec explained = launch;
  explained.Folder = twin.Path;
  explained.Env.push_back("PRSLOOM_EXPLAIN=1");
  const RunResult other = RunChildOnce(explained);
  // These are EXPECT checks, so a difference fails the test but the first result is still returned
  // to the caller.
  EXPECT_EQ(result.Status, other.Status) << "exit status with PRSLOOM_EXPLAIN=1";
  EXPECT_EQ(result.Signal, other.Signal) << "signal with PRSLOOM_EXPLAIN=1";
  EXPECT_EQ(result.TimedOut, other.TimedOut) << "time-out with PRSLOOM_EXPLAIN=1";
  EXPECT_TRUE(SameBytes(result.Out, other.Out)) << "standard output with PRSLOOM_EXPLAIN=1";
  try {
    EXPECT_TRUE(SameTree(ListTree(launch.Folder), ListTree(twin.Path)))
        << "the tree with PRSLOOM_EXPLAIN=1";
  } catch (const fs::filesystem_error&) {
  }
  // A good run that wrote nothing to standard error may write warnings, and
  // nothing else, once explanations are on.
  if (result.Status == 0 && result.Err.empty()) {
    EXPECT_TRUE(OnlyWarnings(other.Err)) << "standard error of a good run with PRSLOOM_EXPLAIN=1";
  }
  return result;
}

RunResult RunIn(const std::string& folder, const std::vector<std::string>& args,
                const std::vector<std::string>& env) {
  RunSpec launch;
  launch.Folder = folder;
  launch.Args = args;
  launch.Env = env;
  return RunChild(launch);
}

// The order matters: a child killed at the deadline also has a signal set, and one that could not
// start has exit status 127. Passing result.Status itself as `status` checks only that the child
// ended on its own.
testing::AssertionResult ExitedWith(const RunResult& result, int status) {
  if (!result.Failure.empty()) return testing::AssertionFailure() << result.Failure;
  if (result.TimedOut) return testing::AssertionFailure() << "the program hung and was killed";
  if (result.Signal != 0) {
    return testing::AssertionFailure() << "the program died by signal " << result.Signal << " ("
                                       << strsignal(result.Signal) << ")";
  }
  if (result.Status != status) {
    return testing::AssertionFailure()
           << "exit status " << result.Status << ", expected " << status;
  }
  return testing::AssertionSuccess();
}

std::string Visible(std::string_view bytes) {
  static const char Hex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : bytes) {
    // Where char is signed, high bytes would be negative and spoil the comparisons and the shift.
    // Byte 0x1b is shown as \x1b.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\r') {
      shown += "\\r";
    } else if (byte == '\n') {
      shown += "\\n\n      ";  // keep one log line per screen line
    } else if (byte == '\t') {
      shown += "\\t";
    } else if (byte == '\\') {
      shown += "\\\\";
    } else if (byte < 32 || byte >= 127) {
      shown += "\\x";
      shown += Hex[byte >> 4];
      shown += Hex[byte & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

testing::AssertionResult SameBytes(std::string_view want, std::string_view got) {
  if (want == got) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  // Show the neighbourhood of the difference, from the start of its line.
  constexpr std::size_t Context = 300;
  // `at` is the first differing offset, or the shorter length when one side is a prefix of the
  // other. With `at` 1000, `from` is 700, or 950 if the line starts there; each part then runs to
  // byte 1300 at most.
  std::size_t from = at > Context ? at - Context : 0;
  const std::size_t lineStart = want.substr(0, at).rfind('\n');
  if (lineStart != std::string_view::npos && lineStart + 1 > from) from = lineStart + 1;
  auto part = [&](std::string_view side) {
    std::string shown = from > 0 ? "..." : "";
    shown += Visible(side.substr(std::min(from, side.size()), at - from + Context));
    if (side.size() > at + Context) shown += "...";
    return shown;
  };
  return testing::AssertionFailure()
         << "first difference at byte " << at << " (want " << want.size() << " bytes, got "
         << got.size() << ")\n  want: " << part(want) << "\n  got:  " << part(got);
}

testing::AssertionResult SameTree(const Tree& want, const Tree& got) {
  std::ostringstream faults;
  // This pass finds missing and differing files, the next one extra files; faults are gathered so
  // that one failure names them all.
  for (const auto& [name, bytes] : want) {
    const auto found = got.find(name);
    if (found == got.end()) {
      faults << "missing file " << name << "\n";
    } else if (testing::AssertionResult same = SameBytes(bytes, found->second); !same) {
      faults << "file " << name << " differs: " << same.message() << "\n";
    }
  }
  for (const auto& [name, bytes] : got) {
    if (want.find(name) == want.end())
      faults << "extra file " << name << ": " << Visible(bytes) << "\n";
  }
  if (faults.str().empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << faults.str();
}

testing::AssertionResult ErrHoldsLines(std::string_view lines, std::string_view err) {
  std::ostringstream missing;
  std::size_t start = 0;
  while (start < lines.size()) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string_view::npos) end = lines.size();
    const std::string_view line = lines.substr(start, end - start);
    // Each line is searched for on its own, so neither order nor repetition in `err` matters.
    if (!line.empty() && err.find(line) == std::string_view::npos) {
      missing << "standard error lacks \"" << Visible(line) << "\"\n";
    }
    start = end + 1;
  }
  if (missing.str().empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << missing.str() << "standard error: " << Visible(err);
}

testing::AssertionResult IsOneReportLine(std::string_view err, std::string_view names) {
  // The first LF must be the last byte, which rules out a second line. The size test comes first,
  // so size() - 1 cannot wrap on empty input, and a lone LF is refused.
  const bool oneLine = err.size() > 1 && err.find('\n') == err.size() - 1;
  if (oneLine && err.find(names) != std::string_view::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "standard error is not one line naming \"" << Visible(names) << "\": " << Visible(err);
}

// CR LF is added here, so the lines must come without it; text from Indented already has its own.
std::string Log(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += line + "\r\n";
  return joined;
}

std::string Indented(int depth, const std::string& text) {
  return std::string(static_cast<std::size_t>(depth), ' ') + text + "\r\n";
}

}  // namespace prsloom::e2e
