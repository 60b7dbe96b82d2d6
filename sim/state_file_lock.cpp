#include "sim/state_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zelkor::sim {

namespace {

// Never waits: not on a pipe without a writer, not on a lock that another run holds.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

}  // namespace

std::unique_ptr<StateFileLock> StateFileLock::Take(const std::string& path, std::string& error) {
  const std::string named = "state file \"" + path + "\"";
  const int fd = ::open(path.c_str(), kOpenFlags);
  if (fd < 0) {
    error = named + ": " + std::strerror(errno);
    return nullptr;
  }
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int err = errno;
    ::close(fd);
    error = err == EWOULDBLOCK ? named + " is in use by another zelkor-sim"
                               : named + ": cannot lock it: " + std::strerror(err);
    return nullptr;
  }
  return std::make_unique<StateFileLock>(TakeKey{}, fd);
}

StateFileLock::~StateFileLock() {
  ::close(fd_);
}

}  // namespace zelkor::sim
