#include "zelvanto/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <vector>

namespace zelvanto::parallel {

namespace {

// Free helper slots of the whole process.
std::atomic<long>& free_slots() {
  static std::atomic<long> slots{static_cast<long>(budget()) - 1};
  return slots;
}

// Takes up to `wanted` slots; answers how many it got.
std::size_t take_slots(std::size_t wanted) {
  auto& slots = free_slots();
  long available = slots.load();
  long taken = 0;
  do {
    taken = std::min(available, static_cast<long>(wanted));
    if (taken <= 0) return 0;
  } while (!slots.compare_exchange_weak(available, available - taken));
  return static_cast<std::size_t>(taken);
}

}  // namespace

unsigned budget() {
  static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return cores;
}

void for_each(std::size_t count, const std::function<void(std::size_t)>& work, std::size_t max_threads) {
  std::atomic<std::size_t> next{0};
  auto pull = [&] {
    for (std::size_t k; (k = next.fetch_add(1)) < count;) work(k);
  };
  const std::size_t wanted = std::min(count, max_threads);
  const std::size_t slots = wanted > 1 ? take_slots(wanted - 1) : 0;
  std::size_t started = 0;
  {
    std::vector<std::jthread> helpers;
    try {
      helpers.reserve(slots);
      // A helper that finds no index left gives its slot back at once, so a
      // call nested in a long last index (one large entry) can use it.
      for (; started < slots; ++started) {
        helpers.emplace_back([&] {
          pull();
          free_slots().fetch_add(1);
        });
      }
    } catch (const std::exception&) {
      // Fewer helpers (no thread or no memory to be had): the caller does the rest.
    }
    free_slots().fetch_add(static_cast<long>(slots - started));
    pull();
  }
}

TaskQueue::TaskQueue() {
  try {
    thread_ = std::thread([this] { drain(); });
  } catch (const std::system_error&) {
    // No thread: post() runs tasks on the caller.
  }
}

TaskQueue::~TaskQueue() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(tasks_);
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TaskQueue::post(std::function<void()> task) {
  if (!thread_.joinable()) return task();
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskQueue::drain() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (stopping_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace zelvanto::parallel
