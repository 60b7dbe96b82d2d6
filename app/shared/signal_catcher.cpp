#include "app/shared/signal_catcher.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "line_protocol/termination.h"

namespace zelkor {

namespace {

constexpr std::array kTerminationSignals{SIGINT, SIGTERM, SIGHUP};

// The handler's end of the pipe: a signal handler can reach nothing else. -1 when none.
int signalWriteEnd = -1;

// Only async-signal-safe calls here: the note, one byte down the pipe. The pipe never blocks:
// once it is full, the note alone says enough.
void OnTerminationSignal(int) {
  const int savedErrno = errno;
  RequestTermination();
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signalWriteEnd, &byte, 1);
  errno = savedErrno;
}

void InstallHandlers(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kTerminationSignals) sigaction(signal, &action, nullptr);
}

}  // namespace

TerminationSignalCatcher::TerminationSignalCatcher() {
  std::array<int, 2> ends{};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends.data()) == 0) {
    writeEnd_ = signalWriteEnd = ends[0];
    readEnd_ = ends[1];
  }
  // Without a pipe the note still keeps the board from being left powered.
  InstallHandlers(OnTerminationSignal);
}

TerminationSignalCatcher::~TerminationSignalCatcher() {
  InstallHandlers(SIG_DFL);
  signalWriteEnd = -1;
  if (writeEnd_ >= 0) ::close(writeEnd_);
  if (readEnd_ >= 0) ::close(readEnd_);
}

int TerminationSignalCatcher::TakeArrivals() {
  if (readEnd_ < 0) return 0;
  int arrivals = 0;
  std::array<char, 64> bytes{};
  for (;;) {
    const ssize_t got = ::read(readEnd_, bytes.data(), bytes.size());
    if (got > 0) {
      arrivals += static_cast<int>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return arrivals;
    }
  }
}

}  // namespace zelkor
