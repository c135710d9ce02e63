// The processes that render posts. The Markdown and highlighting libraries
// keep global state and end the process when memory runs out, so prsloom-md
// never calls them on its threads: it forks worker processes of one thread
// each while it has one thread itself, and its threads hand each body to an
// idle worker over a socket and wait for the HTML. A worker's memory is
// bounded (the Markdown budget, and RLIMIT_AS beside it), and so is the CPU
// time of each rendering; a worker that runs out or crashes ends, and the
// post it was rendering gets the report.
#ifndef PRSLOOM_MD_RENDER_WORKERS_H_
#define PRSLOOM_MD_RENDER_WORKERS_H_

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string_view>
#include <vector>

#include "md/markdown.h"

namespace prsloom {

class RenderWorkers {
 public:
  // No worker yet: Grow starts them. `options` are those of every
  // rendering, and `seconds` the CPU time that each may take.
  RenderWorkers(const MarkdownOptions& options, unsigned seconds);
  RenderWorkers(const RenderWorkers&) = delete;
  RenderWorkers& operator=(const RenderWorkers&) = delete;
  // Ends every worker, whatever it is doing, and waits for it.
  ~RenderWorkers();

  // Starts workers until there are `count` (at most 256 at once). Call it
  // only while the process runs one thread. When the system refuses a
  // process, the workers stay as many as it allowed, with a warning on
  // standard error once a run; with none at all the run stops. Returns the
  // number of workers.
  unsigned Grow(unsigned count);

  // Renders `markdown` on an idle worker, waiting for one when all are busy.
  // Safe from several threads at once. A worker that passes its budget gives
  // OverBudget, or OverTime; one that ends in any other way gives its
  // Failure; a worker that ends is not used again.
  RenderedPost Render(std::string_view markdown);

 private:
  struct Worker {
    int Socket = -1;
    pid_t Pid = -1;
  };
  MarkdownOptions options_;
  unsigned seconds_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<Worker> workers_;
  std::vector<std::size_t> idle_;  // workers_ that wait for a post
  unsigned alive_ = 0;
  bool refused_ = false;  // the system refused a worker: grow no more

  RenderedPost RenderOn(Worker& worker, std::string_view markdown);
};

}  // namespace prsloom

#endif  // PRSLOOM_MD_RENDER_WORKERS_H_
