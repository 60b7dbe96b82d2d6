#include "sim/state_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zelkor::sim {

namespace {

// Never waits: not on a pipe without a writer, not on a lock that another run holds.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// The program that holds the lock on the open file fd, as the kernel's lock table and the
// holder's process entry tell it: "zelkor-cli (process 1234)", or "another run" when they
// do not say.
std::string LockHolder(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return "another run";
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", ::major(info.st_dev), ::minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, where;
    fields >> number >> kind >> mode >> access >> pid >> where;
    if (kind != "FLOCK" || where != file) continue;
    std::string name;
    std::getline(std::ifstream("/proc/" + pid + "/comm"), name);
    if (!name.empty()) return name + " (process " + pid + ")";
  }
  return "another run";
}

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
    error = err == EWOULDBLOCK ? named + " is in use by " + LockHolder(fd)
                               : named + ": cannot lock it: " + std::strerror(err);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<StateFileLock>(TakeKey{}, fd);
}

StateFileLock::~StateFileLock() {
  ::close(fd_);
}

}  // namespace zelkor::sim
