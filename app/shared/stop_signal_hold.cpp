#include "app/shared/stop_signal_hold.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <utility>

namespace zelkor {

namespace {

constexpr std::array kStopSignals{SIGTSTP, SIGTTIN, SIGTTOU};

// What the handler reaches: a signal handler can reach nothing else. Set by the outermost hold
// before its handlers go in and cleared after they are out.
struct HeldStops {
  std::atomic<int> signal{0};  // the first stop signal that arrived; 0 while none did
  std::atomic<bool> told{false};
  const char* line = nullptr;
  std::size_t length = 0;
  std::array<bool, kStopSignals.size()> taken{};  // the signals whose action the hold replaced
  std::array<struct sigaction, kStopSignals.size()> previous{};
  int depth = 0;  // holds inside holds; only the program's thread makes them
};

HeldStops held;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void SetAction(std::size_t index, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;
  sigaction(kStopSignals[index], &action, nullptr);
}

// Only async-signal-safe calls here. Once one stop is held, the others are ignored until the
// hold ends: a background process's access to the terminal then goes ahead (a read fails)
// instead of sending its signal again and again.
void OnStopSignal(int signal) {
  const int savedErrno = errno;
  int none = 0;
  held.signal.compare_exchange_strong(none, signal);
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    if (held.taken[i]) SetAction(i, SIG_IGN);
  }
  if (!held.told.exchange(true) && held.line != nullptr) {
    std::size_t done = 0;
    while (done < held.length) {
      const ssize_t put = ::write(STDERR_FILENO, held.line + done, held.length - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
  }
  errno = savedErrno;
}

}  // namespace

std::string StopHeldLine(const std::string& program, const Words& words) {
  return program + ": " +
         words.Text("will stop when the chip is done, with the board at its safe levels") + '\n';
}

StopSignalHold::StopSignalHold(std::string line) : line_(std::move(line)) {
  if (held.depth++ > 0) return;
  outermost_ = true;
  held.signal.store(0);
  held.told.store(false);
  held.line = line_.c_str();
  held.length = line_.size();
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], nullptr, &held.previous[i]);
    // An ignored stop stays ignored, and a handler someone else installed stays theirs.
    held.taken[i] = held.previous[i].sa_handler == SIG_DFL;
    if (held.taken[i]) SetAction(i, OnStopSignal);
  }
}

StopSignalHold::~StopSignalHold() {
  --held.depth;
  if (!outermost_) return;
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    if (held.taken[i]) sigaction(kStopSignals[i], &held.previous[i], nullptr);
    held.taken[i] = false;
  }
  held.line = nullptr;
  held.length = 0;
  // Under its default action again: the process stops here, and goes on when continued.
  if (const int signal = held.signal.exchange(0); signal != 0) ::raise(signal);
}

}  // namespace zelkor
