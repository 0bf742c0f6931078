// The one place that decides how many threads the program keeps busy.
//
// Thread budget: the process keeps at most one busy thread per core. A thread
// that calls for_each is already busy; the helpers it gets are taken from one
// process-wide pool of budget() - 1 slots, so nested or simultaneous calls
// (entries read in parallel, each checksummed in parallel) share the cores
// instead of multiplying threads. A helper that finds no index left gives
// its slot back at once, for calls nested in the indices still running. When
// no slot is free the caller does the work itself. TaskQueue threads wait on
// I/O or free memory in the background; they are not counted.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zelvanto::parallel {

// The number of cores (at least 1).
unsigned budget();

// Calls work(k) once for every k in [0, count), on the calling thread and on
// up to max_threads - 1 helpers from the budget, and returns when every call
// has returned. Indices are handed out in ascending order as threads become
// free. `work` must not throw.
void for_each(std::size_t count, const std::function<void(std::size_t)>& work, std::size_t max_threads = budget());

// One background thread that runs posted tasks one at a time, in the order
// they were posted. The destructor lets the running task finish, drops the
// tasks that have not started (destroying them on the destroying thread) and
// joins: no task outlives the queue, nor the objects its owner hands it.
class TaskQueue {
 public:
  TaskQueue();
  ~TaskQueue();
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // Queues `task`. Without a thread (none could be created) it runs at once
  // on the calling thread.
  void post(std::function<void()> task);

 private:
  void drain();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;  // last: started once the members above exist
};

}  // namespace zelvanto::parallel
