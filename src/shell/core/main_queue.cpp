/*
 * Implements a single process-wide FIFO of tasks for the main thread. Posters append under a mutex
 * and call the backend's waker at most once until the main thread drains the queue.
 * `run_main_queue` takes the whole batch at once and runs it outside the lock.
 */
#include "shell/core/main_queue.hpp"

#include <deque>
#include <mutex>

namespace shell {
namespace {

struct Queue {
  std::mutex m;
  std::deque<std::function<void()>> items;
  std::function<void()> wake;
  // True from the first wake until `run_main_queue` clears it, so a burst of posts triggers one
  // wake.
  bool wake_pending = false;
};

Queue& queue() {
  static Queue* q = new Queue();  // never destroyed: worker threads may post during exit
  return *q;
}

}  // namespace

void post_to_main(std::function<void()> task) {
  Queue& q = queue();
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> l(q.m);
    q.items.push_back(std::move(task));
    if (!q.wake_pending && q.wake) {
      q.wake_pending = true;
      wake = q.wake;
    }
  }
  // Called outside the lock so the waker may itself post or take other locks.
  if (wake) wake();
}

void set_main_queue_waker(std::function<void()> wake) {
  Queue& q = queue();
  bool pending;
  {
    std::lock_guard<std::mutex> l(q.m);
    q.wake = wake;
    // Tasks posted before any waker existed get a wake as soon as one is installed.
    q.wake_pending = !q.items.empty() && q.wake;
    pending = q.wake_pending;
  }
  if (pending) wake();
}

int run_main_queue() {
  Queue& q = queue();
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> l(q.m);
    // Swapping out the batch lets tasks run without the lock. A task posted during the run lands
    // in the fresh deque, and because `wake_pending` was reset it wakes again.
    batch.swap(q.items);
    q.wake_pending = false;
  }
  int n = 0;
  for (auto& t : batch) {
    t();
    ++n;
  }
  return n;
}

}  // namespace shell
