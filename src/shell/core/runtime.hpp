// The asynchronous runtime: a small pool of worker threads for long-running tasks.
#pragma once

#include <functional>

namespace shell {

// Runs `task` on a worker thread and returns at once; nobody waits for it.
void spawn(std::function<void()> task);

}  // namespace shell
