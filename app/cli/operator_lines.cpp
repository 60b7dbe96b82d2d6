#include "app/cli/operator_lines.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "line_protocol/termination.h"

namespace zelkor::cli {

namespace {

// How often a wait for the operator looks at the termination note: the catcher restarts
// reads, so the wait itself must come back to look.
constexpr int kSignalLookMilliseconds = 100;

}  // namespace

std::optional<std::string> DescriptorLines::Next() {
  std::string line;
  while (!ended_) {
    if (TerminationRequested()) return std::nullopt;
    pollfd input{fd_, POLLIN, 0};
    const int ready = ::poll(&input, 1, kSignalLookMilliseconds);
    if (ready < 0 && errno != EINTR) ended_ = true;
    if (ready <= 0) continue;
    char c = 0;
    const ssize_t got = ::read(fd_, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ended_ = true;
      break;
    }
    if (c == '\n') return line;
    line.push_back(c);
  }
  // A last line without its line feed still counts.
  if (!line.empty()) return line;
  return std::nullopt;
}

}  // namespace zelkor::cli
