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
  constexpr std::array kModes{O_RDONLY, O_WRONLY, O_WRONLY};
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
  const bool lost = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (!lost) return std::nullopt;
  const int errorNumber = errno;
  CliMessage fault{CliMessageKind::OutputFailed};
  if (errorNumber != 0) fault.systemError = errorNumber;
  return fault;
}

}  // namespace zelkor::cli
