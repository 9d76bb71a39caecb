#include "shell/core/runtime.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace shell {
namespace {

// A fixed pool that lives for the whole process; its threads are detached so that a task still
// running when the window closes is simply abandoned with the process.
class Pool {
 public:
  Pool() {
    unsigned n = std::thread::hardware_concurrency();
    n = n < 2 ? 2 : (n > 4 ? 4 : n);
    for (unsigned i = 0; i < n; ++i) std::thread([this] { work(); }).detach();
  }
  void push(std::function<void()> t) {
    {
      std::lock_guard<std::mutex> l(m_);
      q_.push_back(std::move(t));
    }
    cv_.notify_one();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> t;
      {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [this] { return !q_.empty(); });
        t = std::move(q_.front());
        q_.pop_front();
      }
      t();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> q_;
};

Pool& pool() {
  static Pool* p = new Pool();  // never destroyed: workers may outlive main()
  return *p;
}

}  // namespace

void spawn(std::function<void()> task) { pool().push(std::move(task)); }

}  // namespace shell
