#include "bench/busy_processes.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace zelkor::bench {

namespace {

[[noreturn]] void Spin() {
  // Dies with the benchmark even if the benchmark is killed first.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  volatile unsigned long counter = 0;
  for (;;) counter = counter + 1;
}

}  // namespace

BusyProcesses::BusyProcesses(int count) {
  for (int i = 0; i < count; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) Spin();
    if (pid > 0) children_.push_back(pid);
  }
}

void BusyProcesses::Stop() {
  for (const pid_t pid : children_) ::kill(pid, SIGKILL);
  for (const pid_t pid : children_) ::waitpid(pid, nullptr, 0);
  children_.clear();
}

}  // namespace zelkor::bench
