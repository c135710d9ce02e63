// posix_spawnp with pipes for standard output and error, read with poll until
// both close, then waitpid.
#include "site_watch/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "base/file_read.h"

// Runs another program to its end and gathers what it prints. RunChild sets up the pipes, spawns
// the child, records its pid in a slot of RunningChildren, reads until the pipes close and then
// reaps the child, so it blocks its caller throughout. StopChildren works from those slots and
// only sends a signal; the RunChild call that started a child still collects its output and
// status. FindProgram yields a path or a bare name, both of which RunChild accepts, and HowItEnded
// words the finished result.
extern char** environ;

namespace prsloom {
namespace {

// The children that RunChild waits for, one a slot, so that StopChildren
// reaches every one of the runs that go on side by side.
constexpr size_t ChildSlots = 256;
// Zero marks a free slot. The slots are atomics, so concurrent runs can claim and clear them
// without a lock.
std::atomic<pid_t> RunningChildren[ChildSlots];

// Takes a free slot for `pid`; a run beyond the slots is not stopped early.
std::atomic<pid_t>* NoteRunning(pid_t pid) {
  for (std::atomic<pid_t>& slot : RunningChildren) {
    // Set anew for each slot, because a failed exchange overwrites it with the pid found there.
    pid_t free = 0;
    if (slot.compare_exchange_strong(free, pid)) return &slot;
  }
  return nullptr;
}

// "/usr/bin/prsloom" gives "/usr/bin". The result is empty when the link can't be read, and also
// for a program directly under "/".
std::string OwnFolder() {
  std::string path(PATH_MAX, '\0');
  ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0) return std::string();
  // readlink writes no terminator, so its return value alone marks the end of the path.
  path.resize(static_cast<size_t>(length));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsExecutableFile(const std::string& path) {
  return KindOfPath(path) == PathKind::File && access(path.c_str(), X_OK) == 0;
}

void WriteAllTo(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // our own output is gone; the child still runs to its end
    bytes += written;
    size -= static_cast<size_t>(written);
  }
}

// The array borrows its pointers from environ and `extra`, so both must stay unchanged until the
// spawn is done.
std::vector<char*> Environment(const std::vector<std::string>& extra) {
  std::vector<char*> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    bool replaced = false;
    for (const std::string& e : extra) {
      size_t eq = e.find('=');
      // The comparison includes the "=", so "LANG=C" replaces "LANG=de" but leaves "LANGUAGE=de".
      // Each extra entry needs a "=": without one, eq + 1 wraps to 0 and the empty prefixes match
      // every inherited entry.
      if (text.substr(0, eq + 1) == std::string_view(e).substr(0, eq + 1)) replaced = true;
    }
    if (!replaced) env.push_back(*entry);
  }
  for (const std::string& e : extra) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  return env;
}

// Reads both pipes until each reports its end.
void ReadUntilClosed(int outFd, int errFd, const ChildSettings& settings, ChildResult* result) {
  // Both pipes are polled together, since a child blocked on a full error pipe would never close
  // its output. An errFd of -1 means that errors aren't captured.
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  int open = errFd >= 0 ? 2 : 1;
  char buffer[65536];
  while (open > 0) {
    int ready = poll(fds, errFd >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // poll skips negative descriptors, so a closed pipe no longer wakes the loop. The caller
        // still closes the real descriptor.
        fds[i].fd = -1;
        --open;
        continue;
      }
      std::string& sink = i == 0 ? result->Out : result->Err;
      sink.append(buffer, static_cast<size_t>(got));
      if (i == 0 && settings.EchoOut) WriteAllTo(STDOUT_FILENO, buffer, static_cast<size_t>(got));
    }
  }
}

}  // namespace

std::string FindProgram(const char* envVar, const std::string& name) {
  const char* named = std::getenv(envVar);
  if (named != nullptr && *named != '\0') return named;
  std::string beside = OwnFolder() + "/" + name;
  if (IsExecutableFile(beside)) return beside;
  return name;
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildSettings& settings) {
  ChildResult result;
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  if (pipe2(outPipe, O_CLOEXEC) != 0 || (settings.CaptureErr && pipe2(errPipe, O_CLOEXEC) != 0)) {
    // The message is taken before the closes below, which may change errno.
    result.StartError = strerror(errno);
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
      if (fd >= 0) close(fd);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The copy made by dup2 lacks the close-on-exec flag, so it survives into the program while the
  // original pipe ends don't.
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  if (settings.CaptureErr) posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  // Nothing else of ours reaches the child: a server's client sockets would
  // otherwise stay open as long as a child runs.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // The child starts with default signal handling and nothing blocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Ignored signals would otherwise stay ignored across exec.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> env = Environment(settings.ExtraEnv);

  pid_t pid = 0;
  // The spawn call returns its error number rather than setting errno. A name without a slash is
  // searched for in PATH.
  int error = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent must drop its write ends before reading, or the pipes would never report their end.
  close(outPipe[1]);
  if (errPipe[1] >= 0) close(errPipe[1]);
  if (error != 0) {
    result.StartError = strerror(error);
    close(outPipe[0]);
    if (errPipe[0] >= 0) close(errPipe[0]);
    return result;
  }
  result.Started = true;
  std::atomic<pid_t>* slot = NoteRunning(pid);
  ReadUntilClosed(outPipe[0], errPipe[0], settings, &result);
  close(outPipe[0]);
  if (errPipe[0] >= 0) close(errPipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (slot != nullptr) *slot = 0;
  // Signal deaths follow the shell's convention: SIGTERM, 15, gives Status 143 and Signal 15.
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

std::string HowItEnded(const ChildResult& run) {
  if (run.Signal == 0) return "ended with status " + std::to_string(run.Status);
  const char* abbreviation = sigabbrev_np(run.Signal);
  const char* description = sigdescr_np(run.Signal);
  std::string name = abbreviation != nullptr ? std::string("SIG") + abbreviation
                                             : "signal " + std::to_string(run.Signal);
  if (description != nullptr) name += std::string(" (") + description + ")";
  return "was killed by " + name;
}

void StopChildren() {
  for (const std::atomic<pid_t>& slot : RunningChildren) {
    const pid_t pid = slot.load();
    // Free slots must be skipped, because kill with pid 0 signals the caller's whole process
    // group.
    if (pid > 0) kill(pid, SIGTERM);
  }
}

}  // namespace prsloom
