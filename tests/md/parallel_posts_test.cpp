/*
 * Checks that MapInOrder hands results over in item order however many jobs work on them, stays
 * within its window and stops on a failure as a run with one job would. The work callbacks take
 * uneven time, so that finishing order and item order differ, while the take callbacks record what
 * arrives.
 */
#include "md/parallel_posts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace prsloom {

namespace {

// Work whose length varies from item to item, so that later items are often
// done before earlier ones.
unsigned long Churn(std::size_t item) {
  unsigned long sum = 0;
  // 7919 leaves 2 when divided by 13, so item 6 runs 240000 rounds, item 7 only 20000 and item 13
  // none.
  const std::size_t rounds = (item * 7919 % 13) * 20000;
  for (std::size_t i = 0; i < rounds; ++i) sum += i ^ item;
  return sum;
}

// A type of its own, so that the tests do not mistake another exception for the one they threw.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

TEST(MapInOrder, TakesEveryResultInOrderWhateverTheJobs) {
  for (const unsigned jobs : {1u, 2u, 8u, 40u}) {
    SCOPED_TRACE(jobs);
    std::vector<std::size_t> taken;
    MapInOrder<std::string>(
        100, jobs,
        [](std::size_t item) { return std::to_string(item) + ":" + std::to_string(Churn(item)); },
        [&](std::size_t item, std::string result) {
          // The result carries its item number, so a result paired with the wrong item is caught
          // even when the items come in order.
          EXPECT_EQ(std::to_string(item) + ":" + std::to_string(Churn(item)), result);
          taken.push_back(item);
        });
    std::vector<std::size_t> expected(100);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    EXPECT_EQ(expected, taken);
  }
}

TEST(MapInOrder, KeepsNoMoreThanTheWindowInHand) {
  // An item counts as in hand from the start of its work until its take.
  std::atomic<long> inHand{0}, most{0};
  MapInOrder<int>(
      300, 8,
      [&](std::size_t item) {
        const long now = ++inHand;
        long seen = most.load();
        // Raises the maximum without a lock: a failed exchange reloads `seen`, and the loop ends
        // once another thread has stored as much or more.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        Churn(item);
        return 0;
      },
      [&](std::size_t, int) { --inHand; });
  EXPECT_LE(most.load(), static_cast<long>(WindowFor(8)));
  EXPECT_EQ(0, inHand.load());
}

// The first failure in item order wins, after the takes of every item before
// it, whichever failing item finishes first.
TEST(MapInOrder, TheEarliestFailureStopsTheRunAsWithOneJob) {
  for (const unsigned jobs : {1u, 3u, 8u}) {
    SCOPED_TRACE(jobs);
    std::vector<std::size_t> taken;
    try {
      MapInOrder<std::size_t>(
          200, jobs,
          [](std::size_t item) {
            if (item == 61) {
              Churn(12);  // the slowest of all: later items are done before it
              throw Failure("item 61");
            }
            // Item 63 throws at once, so with several jobs its failure can be ready before that of
            // item 61.
            if (item == 63 || item == 150) throw Failure("a later item");
            Churn(item);
            return item;
          },
          [&](std::size_t item, std::size_t) { taken.push_back(item); });
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_STREQ("item 61", failure.what());
    }
    // Items 0 to 60 make 61 takes.
    EXPECT_EQ(61u, taken.size());
    EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end()));
  }
}

TEST(MapInOrder, AFailingTakeStopsTheWork) {
  // Work runs on several threads and needs an atomic count; `takes` is plain, which relies on
  // takes never overlapping.
  std::atomic<std::size_t> worked{0};
  std::size_t takes = 0;
  EXPECT_THROW(MapInOrder<int>(
                   10000, 4,
                   [&](std::size_t item) {
                     ++worked;
                     Churn(item);
                     return 0;
                   },
                   [&](std::size_t item, int) {
                     ++takes;
                     if (item == 5) throw Failure("take");
                   }),
               Failure);
  // Item 5 is the sixth take, and its failure must be the last one.
  EXPECT_EQ(6u, takes);
  EXPECT_LE(worked.load(), 6 + WindowFor(4)) << "work stops within the window";
}

TEST(MapInOrder, NothingToDo) {
  bool called = false;
  MapInOrder<int>(
      0, 8,
      [&](std::size_t) {
        called = true;
        return 0;
      },
      [&](std::size_t, int) { called = true; });
  EXPECT_FALSE(called);
  // At least one core must be reported, so that the number can serve as a count of jobs.
  EXPECT_GE(CoresAvailable(), 1u);
}

}  // namespace

}  // namespace prsloom
