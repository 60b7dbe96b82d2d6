#include "app/cli/standard_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <iostream>

namespace zelkor::cli {

void OpenClosedStandardDescriptors() {
  // A closed standard output is taken for reading only, so that every write of the results
  // fails and is reported, instead of vanishing into /dev/null.
  constexpr std::array kModes{O_RDONLY, O_RDONLY, O_WRONLY};
  for (int fd = 0; fd < static_cast<int>(kModes.size()); ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, as the lower ones are open by now.
    const int opened = ::open("/dev/null", kModes[static_cast<std::size_t>(fd)]);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

void IgnoreBrokenPipes() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

std::optional<CliMessage> StandardOutputFault() {
  errno = 0;
  std::cout.flush();
  bool lost = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  // A file system that writes only at the close (NFS) says so at the close of any copy of the
  // descriptor; descriptor 1 itself stays taken.
  if (!lost) {
    const int copy = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    lost = copy >= 0 && ::close(copy) != 0 && errno != EINTR;
  }
  if (!lost) return std::nullopt;
  // A stream that failed at an earlier write leaves no errno now: a write of nothing still
  // tells a descriptor that was not opened for writing.
  if (errno == 0) {
    [[maybe_unused]] const ssize_t probe = ::write(STDOUT_FILENO, "", 0);
  }
  const int errorNumber = errno;
  CliMessage fault{CliMessageKind::OutputFailed};
  if (errorNumber != 0) fault.systemError = errorNumber;
  return fault;
}

}  // namespace zelkor::cli
