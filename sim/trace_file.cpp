#include "sim/trace_file.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "image/ascii_case.h"
#include "line_protocol/termination.h"

namespace zelkor::sim {

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr mode_t kNewFileMode = 0666;
// O_NONBLOCK: a named pipe that no program reads is refused instead of waited for, and a
// reader that takes nothing holds the run only until a termination request.
constexpr int kOpenFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK;
// How often a wait for a pipe's reader looks at the termination note.
constexpr int kSignalLookMilliseconds = 100;
// How long a reader may take nothing once the run is to end.
constexpr int kStalledReaderMilliseconds = 2000;

// Only one trace is open at a time; a signal handler reaches it through here alone.
std::atomic<const TraceFile*> activeTrace{nullptr};
static_assert(std::atomic<const TraceFile*>::is_always_lock_free);
// The thread that writes the trace: only it may write out the buffer.
pthread_t traceThread;
std::array<struct sigaction, _NSIG> earlierActions{};

// False once a termination request came and the pipe's reader then took nothing for a while:
// a slow reader still gets the whole trace, a stalled one no longer holds the run. Async-signal-
// safe.
bool AwaitReader(int fd) {
  int stalledSinceRequest = 0;
  for (;;) {
    pollfd output{fd, POLLOUT, 0};
    // Ready, or an error that the next write names.
    if (::poll(&output, 1, kSignalLookMilliseconds) > 0) return true;
    if (TerminationRequested()) stalledSinceRequest += kSignalLookMilliseconds;
    if (stalledSinceRequest >= kStalledReaderMilliseconds) return false;
  }
}

// Appends, so that the trace may as well be a pipe that another program reads. A slow reader
// holds the writes back, so that every access gets into the trace, unless the run is to end.
// 0 when every byte got in, EAGAIN when a stalled reader was given up, else the write's errno.
// Async-signal-safe.
int WriteAll(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t put = ::write(fd, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EAGAIN && AwaitReader(fd)) continue;
    // Nothing taken and no reason given: a file that can grow no further.
    if (put == 0) return ENOSPC;
    if (put < 0) return errno;
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
  return 0;
}

// The signals that end the process at once unless caught, without the three the program
// closes on, and without the two the thread library keeps for itself.
bool EndsTheProcess(int signal) {
  switch (signal) {
    case SIGQUIT:
    case SIGILL:
    case SIGTRAP:
    case SIGABRT:
    case SIGBUS:
    case SIGFPE:
    case SIGUSR1:
    case SIGSEGV:
    case SIGUSR2:
    case SIGPIPE:
    case SIGALRM:
    case SIGSTKFLT:
    case SIGXCPU:
    case SIGXFSZ:
    case SIGVTALRM:
    case SIGPROF:
    case SIGIO:
    case SIGPWR:
    case SIGSYS:
      return true;
    default:
      return signal >= SIGRTMIN && signal <= SIGRTMAX;
  }
}

// A fault of the running code itself comes back when the handler returns, to the earlier
// action.
bool IsFault(int signal, const siginfo_t* info) {
  const bool faultKind = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE ||
                         signal == SIGILL || signal == SIGTRAP;
  return faultKind && info != nullptr && info->si_code > 0;
}

void OnDyingSignal(int signal, siginfo_t* info, void*) {
  const int savedErrno = errno;
  const bool fault = IsFault(signal, info);
  const bool traceThreadHere = pthread_equal(pthread_self(), traceThread) != 0;
  if (!traceThreadHere && !fault) {
    // The trace's own thread writes it, so that no line is read while it is being written.
    pthread_kill(traceThread, signal);
  } else {
    if (traceThreadHere) {
      if (const TraceFile* trace = activeTrace.load()) trace->WriteWholeLines();
    }
    sigaction(signal, &earlierActions[static_cast<std::size_t>(signal)], nullptr);
    if (!fault) raise(signal);
  }
  errno = savedErrno;
}

void CatchDyingSignals() {
  struct sigaction action {};
  action.sa_sigaction = OnDyingSignal;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  for (int signal = 1; signal < _NSIG; ++signal) {
    if (!EndsTheProcess(signal)) continue;
    struct sigaction& earlier = earlierActions[static_cast<std::size_t>(signal)];
    if (sigaction(signal, nullptr, &earlier) != 0) continue;
    // An ignored signal ends nothing.
    if (!(earlier.sa_flags & SA_SIGINFO) && earlier.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

sigset_t DyingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal = 1; signal < _NSIG; ++signal) {
    if (EndsTheProcess(signal)) sigaddset(&set, signal);
  }
  return set;
}

void RestoreDyingSignals() {
  for (int signal = 1; signal < _NSIG; ++signal) {
    if (!EndsTheProcess(signal)) continue;
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == OnDyingSignal) {
      sigaction(signal, &earlierActions[static_cast<std::size_t>(signal)], nullptr);
    }
  }
}

}  // namespace

std::unique_ptr<TraceFile> TraceFile::Create(const std::string& path, std::string& error) {
  if (activeTrace.load() != nullptr) {
    error = "only one trace file at a time";
    return nullptr;
  }
  const int fd = ::open(path.c_str(), kOpenFlags, kNewFileMode);
  if (fd < 0) {
    const std::string reason =
        errno == ENXIO ? "a named pipe that no program reads" : std::strerror(errno);
    error = "cannot write the trace \"" + path + "\": " + reason;
    return nullptr;
  }
  return std::make_unique<TraceFile>(OpenKey{}, fd, path);
}

TraceFile::TraceFile(OpenKey, int fd, std::string path)
    : fd_(fd), path_(std::move(path)), buffer_(kBufferBytes), stream_(this) {
  traceThread = pthread_self();
  activeTrace.store(this);
  CatchDyingSignals();
}

TraceFile::~TraceFile() {
  Close();
}

std::string TraceFile::Close() {
  if (fd_ >= 0) {
    RestoreDyingSignals();
    activeTrace.store(nullptr);
    WriteOut(used_);
    used_ = 0;
    wholeLines_.store(0);
    if (::close(fd_) != 0 && writeError_ == 0 && errno != EINTR) writeError_ = errno;
    fd_ = -1;
    givenUp_.store(true);
  }
  if (writeError_ == 0) return {};
  std::string reason = std::strerror(writeError_);
  if (!reason.empty()) reason.front() = AsciiLower(reason.front());
  return "cannot write the trace \"" + path_ + "\": " + reason;
}

void TraceFile::WriteWholeLines() const {
  if (!givenUp_.load()) WriteAll(fd_, buffer_.data(), wholeLines_.load());
}

void TraceFile::WriteOut(std::size_t count) {
  if (givenUp_.load()) return;
  const int error = WriteAll(fd_, buffer_.data(), count);
  if (error == 0) return;
  // The rest of a trace whose reader held a run that is to end is not waited for again.
  givenUp_.store(true);
  if (error != EAGAIN) writeError_ = error;
}

TraceFile::int_type TraceFile::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const char byte = traits_type::to_char_type(ch);
  Append(&byte, 1);
  return ch;
}

std::streamsize TraceFile::xsputn(const char* text, std::streamsize count) {
  Append(text, static_cast<std::size_t>(count));
  return count;
}

void TraceFile::Append(const char* text, std::size_t count) {
  while (count > 0) {
    MakeRoom(count);
    const std::size_t taken = std::min(count, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, text, taken);
    used_ += taken;
    text += taken;
    count -= taken;
    const char* end = buffer_.data() + used_;
    for (const char* at = end; at != end - taken; --at) {
      if (at[-1] == '\n') {
        wholeLines_.store(static_cast<std::size_t>(at - buffer_.data()));
        break;
      }
    }
  }
}

void TraceFile::MakeRoom(std::size_t count) {
  if (buffer_.size() - used_ >= count) return;
  std::size_t written = wholeLines_.load();
  // A line longer than the whole buffer goes out in pieces.
  if (written == 0) written = used_;
  // A dying signal waits until the lines are out and no longer counted, so that it neither
  // writes them twice nor tears one.
  static const sigset_t dying = DyingSignals();
  sigset_t earlier;
  pthread_sigmask(SIG_BLOCK, &dying, &earlier);
  WriteOut(written);
  wholeLines_.store(0);
  pthread_sigmask(SIG_SETMASK, &earlier, nullptr);
  std::memmove(buffer_.data(), buffer_.data() + written, used_ - written);
  used_ -= written;
}

}  // namespace zelkor::sim
