#include "md/parallel_posts.h"

#include <sched.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "text/console.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

// What the threads share. Item i lives in slot i % window from its claim to
// its take; `Claimed - Taken` never exceeds the window.
class OrderedRun {
 public:
  OrderedRun(std::size_t count, std::size_t window,
             const std::function<void(std::size_t, std::size_t)>& work)
      : count_(count), window_(window), work_(work), done_(window), errors_(window) {}

  // A worker's loop: claim the next item while the window has room, do it,
  // mark its slot done.
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ++idle_;
      roomOrStop_.wait(lock,
                       [&] { return stopped_ || claimed_ >= end_ || claimed_ < taken_ + window_; });
      --idle_;
      if (stopped_ || claimed_ >= end_) return;
      const std::size_t item = claimed_++;
      const std::size_t slot = item % window_;
      lock.unlock();
      std::exception_ptr error;
      try {
        work_(item, slot);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      if (error) {
        errors_[slot] = error;
        // Nothing after the failed item will be taken, so nothing after it is worth doing.
        if (item + 1 < end_) end_ = item + 1;
      }
      done_[slot] = true;
      if (item == awaited_) itemDone_.notify_one();
    }
  }

  // Waits for the work of `item`; rethrows its exception.
  void AwaitItem(std::size_t item) {
    const std::size_t slot = item % window_;
    std::unique_lock<std::mutex> lock(mutex_);
    awaited_ = item;
    itemDone_.wait(lock, [&] { return done_[slot]; });
    done_[slot] = false;
    if (errors_[slot]) std::rethrow_exception(errors_[slot]);
  }

  void Taken() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++taken_;
    // Idle workers are woken once half the window is free, not for each slot:
    // when posts are quick to make, a wake-up a post would cost more than them.
    if (idle_ > 0 && taken_ + window_ - claimed_ >= (window_ + 1) / 2) roomOrStop_.notify_all();
  }

  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    roomOrStop_.notify_all();
  }

 private:
  const std::size_t count_;
  const std::size_t window_;
  const std::function<void(std::size_t, std::size_t)>& work_;
  std::mutex mutex_;
  std::condition_variable roomOrStop_;  // for the workers
  std::condition_variable itemDone_;    // for the taker
  std::size_t awaited_ = 0;             // the item the taker waits for
  unsigned idle_ = 0;                   // workers waiting for room
  std::size_t claimed_ = 0;
  std::size_t taken_ = 0;
  std::size_t end_ = count_;  // items from here on are not claimed
  bool stopped_ = false;
  std::vector<bool> done_;
  std::vector<std::exception_ptr> errors_;
};

// The threads that the system allowed: once it refuses one, no later run
// asks for more, and the warning is given once.
std::mutex allowedMutex;
unsigned allowedThreads = UINT_MAX;

void ThreadRefused(unsigned started, const std::system_error& refusal) {
  std::lock_guard<std::mutex> lock(allowedMutex);
  if (started >= allowedThreads) return;
  const bool first = allowedThreads == UINT_MAX;
  allowedThreads = started;
  if (first) {
    WriteErr("prsloom-md: warning: the system refused a further thread (" +
             std::string(refusal.what()) + "): going on with " +
             DecimalText(std::max(started, 1u)) + " at once");
  }
}

// Stops and joins the workers however the taking ends. A thread that the
// system refuses leaves fewer workers, maybe none.
class Workers {
 public:
  Workers(OrderedRun& run, unsigned count) : run_(run) {
    for (unsigned i = 0; i < count; ++i) {
      try {
        threads_.emplace_back([&run] { run.Work(); });
      } catch (const std::system_error& refusal) {
        ThreadRefused(i, refusal);
        break;
      }
    }
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers() {
    run_.Stop();
    for (std::thread& thread : threads_) thread.join();
  }
  std::size_t Count() const { return threads_.size(); }

 private:
  OrderedRun& run_;
  std::vector<std::thread> threads_;
};

void RunOneByOne(std::size_t count,
                 const std::function<void(std::size_t item, std::size_t slot)>& work,
                 const std::function<void(std::size_t item, std::size_t slot)>& take) {
  for (std::size_t item = 0; item < count; ++item) {
    work(item, 0);
    take(item, 0);
  }
}

}  // namespace

unsigned ThreadsAllowed(unsigned wanted) {
  std::lock_guard<std::mutex> lock(allowedMutex);
  return std::min(wanted, std::max(allowedThreads, 1u));
}

unsigned CoresAvailable() {
  cpu_set_t cores;
  if (::sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&cores));
  }
  const unsigned online = std::thread::hardware_concurrency();
  return online > 0 ? online : 1;
}

void RunInOrder(std::size_t count, unsigned jobs, std::size_t window,
                const std::function<void(std::size_t item, std::size_t slot)>& work,
                const std::function<void(std::size_t item, std::size_t slot)>& take) {
  window = std::max<std::size_t>(window, 1);
  jobs = ThreadsAllowed(jobs);
  if (jobs <= 1 || count <= 1) return RunOneByOne(count, work, take);
  OrderedRun run(count, window, work);
  const Workers workers(run, static_cast<unsigned>(std::min<std::size_t>(jobs, count)));
  // With no thread at all, the work is done here, before any of it was claimed.
  if (workers.Count() == 0) return RunOneByOne(count, work, take);
  for (std::size_t item = 0; item < count; ++item) {
    run.AwaitItem(item);
    take(item, item % window);
    run.Taken();
  }
}

}  // namespace prsloom
