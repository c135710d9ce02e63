#include "md/render_workers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "md/highlight.h"
#include "md/md_stop.h"
#include "text/console.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

// The status of a worker that passed its budget; any other end is a failure.
constexpr int OverBudgetStatus = 86;

constexpr unsigned MostWorkers = 256;

// Room beside the Markdown budget for what it does not count: the
// highlighter, the request and the reply, the C library's own.
constexpr std::size_t AddressSpaceSlack = std::size_t{256} << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool UnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
constexpr bool UnderSanitizer = true;
#else
constexpr bool UnderSanitizer = false;
#endif
#else
constexpr bool UnderSanitizer = false;
#endif

[[noreturn]] void EndOverBudget() { ::_exit(OverBudgetStatus); }

// Sends all of `bytes`; false when the other side is gone.
bool SendAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Reads exactly `size` bytes into `into`; false at the end or on an error.
bool ReceiveAll(int socket, char* into, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::recv(socket, into, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

void AppendNumber(std::string& message, std::uint64_t number) {
  message.append(reinterpret_cast<const char*>(&number), sizeof number);
}

bool ReceiveNumber(int socket, std::uint64_t& number) {
  return ReceiveAll(socket, reinterpret_cast<char*>(&number), sizeof number);
}

bool ReceiveText(int socket, std::uint64_t size, std::string& text) {
  text.resize(static_cast<std::size_t>(size));
  return ReceiveAll(socket, text.data(), text.size());
}

// The address space of this process now, from /proc; 0 when unknown.
std::size_t AddressSpaceNow() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char statm[64];
  const ssize_t got = ::read(fd, statm, sizeof statm);
  ::close(fd);
  std::size_t pages = 0;
  for (ssize_t i = 0; i < got && statm[i] >= '0' && statm[i] <= '9'; ++i) {
    pages = pages * 10 + static_cast<std::size_t>(statm[i] - '0');
  }
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Whatever the libraries allocate beyond the budget fails once the worker
// has grown by twice its budget and the slack. A sanitizer maps terabytes
// of shadow memory, so there the Markdown budget alone bounds the worker.
void LimitAddressSpace(std::size_t budget) {
  if (UnderSanitizer) return;
  const std::size_t now = AddressSpaceNow();
  if (now == 0) return;
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0) return;
  rlim_t wanted = static_cast<rlim_t>(now + std::min(budget, std::size_t{1} << 40) * 2 +
                                      AddressSpaceSlack);
  if (limit.rlim_max != RLIM_INFINITY) wanted = std::min(wanted, limit.rlim_max);
  if (limit.rlim_cur != RLIM_INFINITY) wanted = std::min(wanted, limit.rlim_cur);
  limit.rlim_cur = wanted;
  ::setrlimit(RLIMIT_AS, &limit);
}

// The worker keeps its socket, as descriptor 3, and the standard three, and
// no other descriptor of the parent's: not the parent's files, not the other
// workers' sockets, not the input of a child of the parent's that waits for
// its input to end.
int KeepOnly(int socket) {
  if (socket != 3) {
    ::dup2(socket, 3);
    socket = 3;
  }
#if defined(SYS_close_range)
  if (::syscall(SYS_close_range, 4u, ~0u, 0u) == 0) return socket;
#endif
  const long most = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
  for (int fd = 4; fd < most; ++fd) ::close(fd);
  return socket;
}

// A worker's life: one post after another until the socket closes. It only
// ever ends by _exit, so nothing of the parent's (its buffered output, its
// files) is flushed or released twice.
// The worker's CPU time from now on, in seconds: past it, SIGVTALRM ends the
// worker; 0 stops the count.
void AllowCpuTime(unsigned seconds) {
  itimerval timer{};
  timer.it_value.tv_sec = static_cast<time_t>(seconds);
  ::setitimer(ITIMER_VIRTUAL, &timer, nullptr);
}

[[noreturn]] void ServePosts(int socket, const MarkdownOptions& options, unsigned seconds) {
  SetOverBudgetHandler(EndOverBudget);
  std::set_new_handler(EndOverBudget);
  LimitAddressSpace(options.Budget);
  ::signal(SIGVTALRM, SIG_DFL);
  std::string markdown, reply;
  for (;;) {
    std::uint64_t size = 0;
    if (!ReceiveNumber(socket, size) || !ReceiveText(socket, size, markdown)) ::_exit(0);
    AllowCpuTime(seconds);
    const RenderedPost post = RenderMarkdown(markdown, options);
    AllowCpuTime(0);
    if (post.OverBudget) EndOverBudget();
    reply.clear();
    AppendNumber(reply, post.Words);
    for (const std::string* part : {&post.Html, &post.Summary, &post.Toc}) {
      AppendNumber(reply, part->size());
    }
    reply += post.Html;
    reply += post.Summary;
    reply += post.Toc;
    if (!SendAll(socket, reply)) ::_exit(0);
  }
}

// How a worker ended, for the report of the post it was rendering.
std::string EndOf(int status) {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char* name = ::strsignal(signal);
    return "its worker process was killed by signal " + DecimalText(static_cast<unsigned>(signal)) +
           (name != nullptr ? std::string(" (") + name + ")" : std::string());
  }
  if (WIFEXITED(status)) {
    return "its worker process ended with status " + DecimalText(static_cast<unsigned>(WEXITSTATUS(status)));
  }
  return "its worker process ended";
}

}  // namespace

RenderWorkers::RenderWorkers(const MarkdownOptions& options, unsigned seconds)
    : options_(options), seconds_(seconds) {}

RenderWorkers::~RenderWorkers() {
  // Every worker is told first, so that they all end at once.
  for (Worker& worker : workers_) {
    if (worker.Socket >= 0) ::close(worker.Socket);
    if (worker.Pid > 0) ::kill(worker.Pid, SIGKILL);
  }
  for (Worker& worker : workers_) {
    if (worker.Pid <= 0) continue;
    while (::waitpid(worker.Pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

unsigned RenderWorkers::Grow(unsigned count) {
  count = std::min(count, MostWorkers);
  if (workers_.size() >= count || refused_) return alive_;
  // What the workers share is made before the first fork: the libraries'
  // registrations and the highlighter's language map, set once.
  PrepareMarkdownLibrary();
  if (options_.Highlight) HighlighterVersion();
  workers_.reserve(count);
  const pid_t parent = ::getpid();
  int refusal = 0;
  while (workers_.size() < count) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      refusal = errno;
      break;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
      refusal = errno;
      ::close(pair[0]);
      ::close(pair[1]);
      break;
    }
    if (pid == 0) {
#if defined(__linux__)
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
      if (::getppid() != parent) ::_exit(0);  // the parent ended before it could be watched
      const int socket = KeepOnly(pair[1]);
      // Nothing may unwind out of here: below lies the parent's stack, and
      // the child would go on with the parent's work.
      try {
        ServePosts(socket, options_, seconds_);
      } catch (...) {
        ::_exit(OverBudgetStatus + 1);
      }
    }
    ::close(pair[1]);
    workers_.push_back({pair[0], pid});
    idle_.push_back(workers_.size() - 1);
    ++alive_;
  }
  if (refusal != 0) {
    refused_ = true;
    if (alive_ == 0) {
      throw MdStop{std::string("prsloom-md: cannot start a process to convert the posts: ") +
                      std::strerror(refusal)};
    }
    WriteErr("prsloom-md: warning: the system refused a further worker process (" +
             std::string(std::strerror(refusal)) + "): converting with " + DecimalText(alive_) +
             " at once");
  }
  return alive_;
}

RenderedPost RenderWorkers::Render(std::string_view markdown) {
  std::size_t n = 0;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [&] { return !idle_.empty() || alive_ == 0; });
    if (idle_.empty()) {
      RenderedPost lost;
      lost.Failure = "no worker process was left to convert it";
      return lost;
    }
    n = idle_.back();
    idle_.pop_back();
  }
  // Grow runs on one thread only, so the workers stay where they are.
  Worker& worker = workers_[n];
  RenderedPost post = RenderOn(worker, markdown);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (worker.Pid > 0) {
      idle_.push_back(n);
    } else {
      --alive_;
    }
  }
  freed_.notify_all();
  return post;
}

RenderedPost RenderWorkers::RenderOn(Worker& worker, std::string_view markdown) {
  std::string request;
  request.reserve(sizeof(std::uint64_t) + markdown.size());
  AppendNumber(request, markdown.size());
  request += markdown;
  RenderedPost post;
  std::uint64_t head[4] = {};  // the words, then the sizes of the three texts
  if (SendAll(worker.Socket, request) &&
      ReceiveAll(worker.Socket, reinterpret_cast<char*>(head), sizeof head) &&
      ReceiveText(worker.Socket, head[1], post.Html) &&
      ReceiveText(worker.Socket, head[2], post.Summary) &&
      ReceiveText(worker.Socket, head[3], post.Toc)) {
    post.Words = static_cast<std::size_t>(head[0]);
    return post;
  }
  // The worker is gone, or going: it closes its socket only by ending.
  ::close(worker.Socket);
  worker.Socket = -1;
  int status = 0;
  while (::waitpid(worker.Pid, &status, 0) < 0 && errno == EINTR) {
  }
  worker.Pid = -1;
  post = RenderedPost{};
  if (WIFEXITED(status) && WEXITSTATUS(status) == OverBudgetStatus) {
    post.OverBudget = true;
  } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGVTALRM) {
    post.OverTime = true;
  } else {
    post.Failure = EndOf(status);
  }
  return post;
}

}  // namespace prsloom
