// One road onto the main thread. Everything that must reach a page or GTK from another thread
// (command answers, events, channel messages) goes through this one FIFO, so what was queued first
// runs first. A call made on the main thread is queued too: it never overtakes earlier items.
#pragma once

#include <functional>

namespace shell {

// Queues `task` to run on the main thread, after every task queued before it. Callable from any
// thread. Tasks queued before a backend installs its waker wait until it does.
void post_to_main(std::function<void()> task);

// The backend's hook: `wake` is called (from any thread) whenever the queue goes from empty to
// non-empty; it must arrange for `run_main_queue()` to be called on the main thread.
void set_main_queue_waker(std::function<void()> wake);

// Runs every task queued so far, in order (tasks they queue wait for the next wake). Main thread
// only. Returns the number of tasks run.
int run_main_queue();

}  // namespace shell
