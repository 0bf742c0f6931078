#include "zelvanto/parallel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zelvanto::parallel::budget;
using zelvanto::parallel::for_each;
using zelvanto::parallel::TaskQueue;

TEST(Parallel, EveryIndexRunsOnceAlsoWithoutHelpers) {
  for (std::size_t max_threads : {std::size_t{1}, std::size_t{4}, std::size_t{64}}) {
    std::vector<std::atomic<int>> calls(1000);
    for_each(calls.size(), [&](std::size_t k) { calls[k].fetch_add(1); }, max_threads);
    for (const auto& c : calls) ASSERT_EQ(c.load(), 1) << "max_threads " << max_threads;
  }
}

// Nested calls (entries read in parallel, each checksummed in parallel) share
// the budget: never more threads busy at once than cores.
TEST(Parallel, NestedCallsNeverKeepMoreThreadsBusyThanCores) {
  std::atomic<int> busy{0}, most{0};
  auto enter = [&] {
    int now = busy.fetch_add(1) + 1;
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
  };
  for_each(8, [&](std::size_t) {
    for_each(8, [&](std::size_t) {
      enter();
      std::this_thread::sleep_for(2ms);
      busy.fetch_sub(1);
    });
  });
  EXPECT_LE(most.load(), static_cast<int>(budget()));
  EXPECT_GE(most.load(), 1);
}

// A helper that runs out of indices gives its slot back before the call
// ends, so work nested in a long last index (one large entry among small
// ones) still gets a helper. Which thread takes the long index is up to the
// scheduler; a few attempts see the lending.
TEST(Parallel, AHelperWithNothingLeftLendsItsSlotToANestedCall) {
  if (budget() < 2) GTEST_SKIP() << "one core: no helpers to lend";
  bool lent = false;
  for (int attempt = 0; attempt < 20 && !lent; ++attempt) {
    // Every slot goes to this call; all indices but one end at once.
    for_each(budget(), [&](std::size_t k) {
      if (k != 0) return;
      std::this_thread::sleep_for(5ms);  // the helpers find their indices, then nothing
      std::thread::id ran[2];
      for_each(2, [&](std::size_t j) {
        ran[j] = std::this_thread::get_id();
        std::this_thread::sleep_for(5ms);
      });
      lent = ran[0] != ran[1];
    });
  }
  EXPECT_TRUE(lent);
}

TEST(TaskQueue, RunsTasksInOrderOffTheCallingThread) {
  std::vector<int> order;
  std::atomic<bool> elsewhere{true};
  const auto caller = std::this_thread::get_id();
  {
    TaskQueue queue;
    for (int k = 0; k < 50; ++k) {
      queue.post([&, k] {
        if (std::this_thread::get_id() == caller) elsewhere = false;
        order.push_back(k);
      });
    }
    std::atomic<bool> done{false};
    queue.post([&] { done = true; });
    while (!done) std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(order.size(), 50u);
  for (int k = 0; k < 50; ++k) EXPECT_EQ(order[k], k);
  EXPECT_TRUE(elsewhere);
}

TEST(TaskQueue, DestructionFinishesTheRunningTaskDropsTheRestAndJoins) {
  auto touched = std::make_shared<std::atomic<int>>(0);
  std::atomic<bool> started{false};
  auto witness = std::make_shared<int>(0);
  {
    TaskQueue queue;
    // The running task lasts long enough for the destructor to begin before it ends, also on a busy
    // machine; otherwise the worker would already have taken the second task when the queue ends.
    queue.post([&, touched] {
      started = true;
      std::this_thread::sleep_for(300ms);
      touched->fetch_add(1);
    });
    queue.post([touched, witness] { touched->fetch_add(100); });
    while (!started) std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(touched->load(), 1);
  EXPECT_EQ(witness.use_count(), 1);  // the dropped task is gone with the queue
}

}  // namespace
