#include "sim/state_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace zelkor::sim {

namespace {

// Never waits: not on a pipe without a writer, not on a lock that another run holds.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
// The new state file's content is made under a name of its own: O_EXCL, so that it is never
// a file that someone else has just made.
constexpr int kNewFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY;
constexpr mode_t kNewFileMode = 0666;
// As often as a file that was replaced between its opening and its locking is opened anew.
constexpr int kLockTries = 8;

std::string Named(const std::string& path) {
  return "state file \"" + path + "\"";
}

std::string Reason(int errorNumber) {
  std::string text = std::strerror(errorNumber);
  if (!text.empty()) text.front() = static_cast<char>(std::tolower(text.front()));
  return text;
}

int LockAtOnce(int fd) {
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  return locked == 0 ? 0 : errno;
}

// Whether path still names the open file fd: a run that saved its chip put a new file in
// place of the one it had locked.
bool StillNamed(int fd, const std::string& path) {
  struct stat open {
  }, named{};
  return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

std::string TemporaryPathFor(const std::string& path) {
  const std::filesystem::path target(path);
  std::random_device entropy;
  std::string name = ".";
  name += target.filename().string();
  name += '.';
  name += std::to_string(::getpid());
  name += '.';
  name += std::to_string(entropy());
  name += ".new";
  return (target.parent_path() / name).string();
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = ENOSPC;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
  return true;
}

// Gives the made file its name unless one is there: EEXIST then. A file system without hard
// links takes a rename that replaces nothing.
int PlaceWithoutReplacing(const std::string& made, const std::string& path) {
  if (::link(made.c_str(), path.c_str()) == 0) return 0;
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return errno;
  return ::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0 ? 0
                                                                                            : errno;
}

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
  for (int attempt = 0; attempt < kLockTries; ++attempt) {
    const int fd = ::open(path.c_str(), kOpenFlags);
    if (fd < 0) {
      error = Named(path) + ": " + std::strerror(errno);
      return nullptr;
    }
    auto lock = std::make_unique<StateFileLock>(TakeKey{}, fd);
    if (const int err = LockAtOnce(fd); err != 0) {
      error = err == EWOULDBLOCK ? Named(path) + " is in use by " + LockHolder(fd)
                                 : Named(path) + ": cannot lock it: " + std::strerror(err);
      return nullptr;
    }
    if (StillNamed(fd, path)) return lock;
  }
  error = Named(path) + " is in use: it was replaced as often as it was locked";
  return nullptr;
}

std::unique_ptr<StateFileLock> StateFileLock::Create(const std::string& path,
                                                     std::span<const std::uint8_t> bytes,
                                                     bool& alreadyThere, std::string& error) {
  alreadyThere = false;
  const std::string made = TemporaryPathFor(path);
  const int fd = ::open(made.c_str(), kNewFlags, kNewFileMode);
  if (fd < 0) {
    error = "cannot write the " + Named(path) + ": " + Reason(errno);
    return nullptr;
  }
  auto lock = std::make_unique<StateFileLock>(TakeKey{}, fd);
  int err = WriteAll(fd, bytes) && ::fsync(fd) == 0 ? LockAtOnce(fd) : errno;
  if (err == 0) err = PlaceWithoutReplacing(made, path);
  ::unlink(made.c_str());
  if (err == 0) return lock;
  alreadyThere = err == EEXIST;
  if (!alreadyThere) error = "cannot write the " + Named(path) + ": " + Reason(err);
  return nullptr;
}

StateFileLock::~StateFileLock() {
  ::close(fd_);
}

}  // namespace zelkor::sim
