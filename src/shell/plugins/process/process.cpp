/*
 * Provides the process plugin. init records the executable path and command line once, and fails
 * if the path cannot be read. exit and restart resolve the page's call before request_exit, so the
 * answer is queued first. restart starts the recorded program before answering: a failed start
 * rejects the call and leaves this process running.
 */
#include "shell/plugins/process/process.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "shell/core/args.hpp"
#include "shell/core/lifecycle.hpp"
#include "shell/core/platform.hpp"

extern char** environ;

namespace shell::plugins {
namespace {

// The executable's path and arguments, read when the plugin starts: an update may later rename a new
// file over the path, and the relaunch must start that path, not the old (deleted) file.
struct Program {
  std::string exe;
  std::vector<std::string> argv;
};

Program current_program() {
  Program p;
  std::vector<char> buf(4096);
  // readlink writes no terminating NUL. The length it returns sizes the string, and one byte is
  // left spare.
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n > 0) p.exe.assign(buf.data(), static_cast<std::size_t>(n));
  std::ifstream cmd("/proc/self/cmdline", std::ios::binary);
  std::string arg;
  while (std::getline(cmd, arg, '\0')) p.argv.push_back(arg);
  if (p.argv.empty()) p.argv.push_back(p.exe);
  return p;
}

class ProcessPlugin : public Plugin {
 public:
  std::string name() const override { return "process"; }
  Result<void> init(const PluginInit&) override {
    program_ = current_program();
    if (program_.exe.empty()) return error("cannot find the program's executable");
    return {};
  }
  std::vector<Operation> operations() override {
    std::vector<Operation> ops;
    ops.push_back({"exit", permission_id("process", "exit"), [](Invocation& inv) {
                     auto code = arg_int(inv, "code");
                     if (!code) return inv.responder.reject(code.take_error());
                     inv.responder.resolve(nullptr);
                     request_exit(static_cast<int>(*code));
                   }});
    // Captures this, so the plugin must outlive the operations it returns.
    ops.push_back({"restart", permission_id("process", "restart"), [this](Invocation& inv) {
                     auto pid = spawn_program(program_.exe, program_.argv);
                     if (!pid) return inv.responder.reject(pid.take_error());
                     inv.responder.resolve(nullptr);
                     request_exit(0);
                   }});
    return ops;
  }

 private:
  Program program_;
};

}  // namespace

Result<int> spawn_program(const std::string& exe, const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // posix_spawn takes non-const pointers but does not change the strings. The array ends with the
  // null pointer it requires.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A process group of its own: it must outlive this one and not share its signals.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none;
  sigemptyset(&none);
  // With an empty mask, the child starts with no signal blocked, whatever the calling thread had
  // blocked.
  posix_spawnattr_setsigmask(&attr, &none);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, exe.c_str(), nullptr, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself rather than setting errno.
  if (rc != 0) return error(platform::errno_text(rc));
  return static_cast<int>(pid);
}

std::unique_ptr<Plugin> process_plugin() { return std::make_unique<ProcessPlugin>(); }

}  // namespace shell::plugins
