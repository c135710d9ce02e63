// Work on the posts of a run spread over threads, with its results taken in
// the order of the posts: what a run writes and reports does not depend on the
// number of threads or on which of them finishes first.
#ifndef PRSLOOM_MD_PARALLEL_POSTS_H_
#define PRSLOOM_MD_PARALLEL_POSTS_H_

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace prsloom {

// The cores this process may run on; at least 1.
unsigned CoresAvailable();

// The threads that a run asking for `wanted` gets at most: fewer once the
// system has refused one. Safe from several threads at once.
unsigned ThreadsAllowed(unsigned wanted);

// Calls work(item, slot) for every item below `count` on up to `jobs` threads,
// and take(item, slot) on the calling thread for items 0, 1, 2... in turn,
// each once its work is done. A slot (below `window`, at least 1) belongs to one item from
// the start of its work to the end of its take, so the caller can keep the
// item's result there; at most `window` items are in hand at once.
//
// When work(item) throws, the items before it are still taken, then the
// exception is rethrown here: the same one, after the same takes, as with one
// thread. An exception from take stops the work and is rethrown too. No thread
// outlives the call. With one job everything runs on the calling thread. A
// thread that the system refuses lowers the threads of this run and of every
// later one, down to the calling thread alone, with one warning on standard
// error; the work and the takes are the same.
void RunInOrder(std::size_t count, unsigned jobs, std::size_t window,
                const std::function<void(std::size_t item, std::size_t slot)>& work,
                const std::function<void(std::size_t item, std::size_t slot)>& take);

// The in-hand items a run on `jobs` threads keeps: enough that a slow item
// does not stall the others, few enough that memory stays small.
constexpr std::size_t WindowFor(unsigned jobs) {
  return std::size_t{jobs > 0 ? (jobs < 64 ? jobs : 64) : 1} * 4;
}

// RunInOrder with the result of work(item) handed to take(item, result).
template <typename Result, typename Work, typename Take>
void MapInOrder(std::size_t count, unsigned jobs, Work work, Take take) {
  const std::size_t window = WindowFor(jobs);
  std::vector<std::optional<Result>> slots(window);
  RunInOrder(
      count, jobs, window, [&](std::size_t item, std::size_t slot) { slots[slot] = work(item); },
      [&](std::size_t item, std::size_t slot) {
        Result result = std::move(*slots[slot]);
        slots[slot].reset();
        take(item, std::move(result));
      });
}

// MapInOrder for items too quick to be worth a hand-over between threads
// each: they go `batch` at a time. An exception from work(item) still comes
// after the takes of the items before it, as with one thread.
template <typename Result, typename Work, typename Take>
void MapInOrderBatched(std::size_t count, unsigned jobs, std::size_t batch, Work work, Take take) {
  struct Batch {
    std::vector<Result> Results;
    std::exception_ptr Error;
  };
  batch = batch > 0 ? batch : 1;
  MapInOrder<Batch>(
      (count + batch - 1) / batch, jobs,
      [&](std::size_t number) {
        Batch done;
        const std::size_t end = std::min(count, (number + 1) * batch);
        for (std::size_t item = number * batch; item < end; ++item) {
          try {
            done.Results.push_back(work(item));
          } catch (...) {
            done.Error = std::current_exception();
            break;
          }
        }
        return done;
      },
      [&](std::size_t number, Batch done) {
        for (std::size_t k = 0; k < done.Results.size(); ++k) {
          take(number * batch + k, std::move(done.Results[k]));
        }
        if (done.Error) std::rethrow_exception(done.Error);
      });
}

}  // namespace prsloom

#endif  // PRSLOOM_MD_PARALLEL_POSTS_H_
