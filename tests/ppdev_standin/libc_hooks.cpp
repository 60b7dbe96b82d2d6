// The C library calls through which the program reaches the port, taken over while the
// stand-in is loaded with LD_PRELOAD: the opens and stats of the kernel's files and of the
// ports' nodes, the calls on a node's descriptor (ioctl, the dup family, close), and the port
// instructions' grants. Everything else goes on to the C library.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "tests/ppdev_standin/stand_in.h"

namespace {

using zelkor::ppdev_standin::DeviceNode;
using zelkor::ppdev_standin::StandIn;

template <typename Function>
Function* Next(const char* name) {
  // The next definition after this library's: the C library's, or a sanitizer's in between.
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

struct NextCalls {
  decltype(&::openat) openat = Next<decltype(::openat)>("openat");
  decltype(&::fopen) fopen = Next<decltype(::fopen)>("fopen");
  decltype(&::opendir) opendir = Next<decltype(::opendir)>("opendir");
  int (*ioctl)(int, unsigned long, ...) = Next<int(int, unsigned long, ...)>("ioctl");
  decltype(&::close) close = Next<decltype(::close)>("close");
  decltype(&::dup) dup = Next<decltype(::dup)>("dup");
  decltype(&::dup2) dup2 = Next<decltype(::dup2)>("dup2");
  decltype(&::dup3) dup3 = Next<decltype(::dup3)>("dup3");
  int (*fcntl)(int, int, ...) = Next<int(int, int, ...)>("fcntl");
  // The stats a program built on this C library calls; std::filesystem calls stat and lstat,
  // Qt stat64, lstat64 and statx.
  decltype(&::stat) stat = Next<decltype(::stat)>("stat");
  decltype(&::stat64) stat64 = Next<decltype(::stat64)>("stat64");
  decltype(&::lstat) lstat = Next<decltype(::lstat)>("lstat");
  decltype(&::lstat64) lstat64 = Next<decltype(::lstat64)>("lstat64");
  decltype(&::fstatat) fstatat = Next<decltype(::fstatat)>("fstatat");
  decltype(&::fstatat64) fstatat64 = Next<decltype(::fstatat64)>("fstatat64");
  decltype(&::statx) statx = Next<decltype(::statx)>("statx");
};

NextCalls& Calls() {
  static NextCalls calls;
  return calls;
}

// Made when the library is loaded, before the program runs; gone after the program's own
// objects, so that its last close still reaches the stand-in.
class Installed {
 public:
  Installed() {
    std::string error;
    std::optional<zelkor::ppdev_standin::Settings> settings =
        zelkor::ppdev_standin::SettingsFromEnvironment(error);
    if (!error.empty()) {
      std::fprintf(stderr, "ppdev stand-in: %s\n", error.c_str());
      std::_Exit(EXIT_FAILURE);
    }
    if (!settings) return;
    standIn_ = std::make_unique<StandIn>(std::move(*settings));
  }
  // The stand-in is out of reach before it goes: its own last calls go straight on.
  ~Installed() { const std::unique_ptr<StandIn> going = std::move(standIn_); }
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;

  StandIn* Get() const { return standIn_.get(); }

 private:
  std::unique_ptr<StandIn> standIn_;
};

Installed installed;

StandIn* Active() {
  return installed.Get();
}

bool TakesMode(int flags) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

int OpenAt(int dirFd, const char* path, int flags, mode_t mode) {
  StandIn* standIn = Active();
  if (standIn != nullptr && path != nullptr) {
    if (StandIn::IsDeviceNode(path)) return standIn->OpenDevice(path, flags);
    if (const std::optional<std::string> kernel = standIn->KernelPath(path)) {
      return Calls().openat(dirFd, kernel->c_str(), flags, mode);
    }
  }
  return Calls().openat(dirFd, path, flags, mode);
}

mode_t ModeArgument(int flags, va_list arguments) {
  return TakesMode(flags) ? static_cast<mode_t>(va_arg(arguments, unsigned int)) : 0;
}

int Duplicated(int fd, int newFd) {
  if (StandIn* standIn = Active(); standIn != nullptr && newFd >= 0) {
    standIn->Duplicated(fd, newFd);
  }
  return newFd;
}

bool IsDuplication(int command) {
  return command == F_DUPFD || command == F_DUPFD_CLOEXEC;
}

constexpr blksize_t kNodeBlockSize = 4096;

// A node's answer in stat's struct or stat64's; a node that does not exist is ENOENT.
template <typename Status>
int Answer(const std::optional<DeviceNode>& node, Status* result) {
  if (!node) {
    errno = ENOENT;
    return -1;
  }
  *result = Status{};
  result->st_mode = node->mode;
  result->st_nlink = 1;
  result->st_uid = node->owner;
  result->st_gid = node->group;
  result->st_rdev = node->device;
  result->st_blksize = kNodeBlockSize;
  return 0;
}

int Answer(const std::optional<DeviceNode>& node, struct statx* result) {
  if (!node) {
    errno = ENOENT;
    return -1;
  }
  *result = {};
  result->stx_mask = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_UID | STATX_GID | STATX_SIZE;
  result->stx_mode = static_cast<std::uint16_t>(node->mode);
  result->stx_nlink = 1;
  result->stx_uid = node->owner;
  result->stx_gid = node->group;
  result->stx_rdev_major = major(node->device);
  result->stx_rdev_minor = minor(node->device);
  result->stx_blksize = kNodeBlockSize;
  return 0;
}

// The stat family: a port's node is answered here, the kernel's files are stat'ed where the
// stand-in keeps them, and every other path goes on as it is. call stats the path it is given.
template <typename Status, typename Call>
int StatPath(const char* path, Status* result, Call call) {
  StandIn* standIn = Active();
  if (standIn != nullptr && path != nullptr) {
    if (StandIn::IsDeviceNode(path)) return Answer(standIn->NodeOf(path), result);
    if (const std::optional<std::string> kernel = standIn->KernelPath(path)) {
      return call(kernel->c_str());
    }
  }
  return call(path);
}

}  // namespace

extern "C" {

[[gnu::visibility("default")]] int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return OpenAt(AT_FDCWD, path, flags, mode);
}

[[gnu::visibility("default")]] int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return OpenAt(AT_FDCWD, path, flags, mode);
}

[[gnu::visibility("default")]] int openat(int dirFd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return OpenAt(dirFd, path, flags, mode);
}

[[gnu::visibility("default")]] int openat64(int dirFd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return OpenAt(dirFd, path, flags, mode);
}

// The fortified opens, where the compiler could not see the flags.
[[gnu::visibility("default")]] int __open_2(const char* path, int flags) {
  return OpenAt(AT_FDCWD, path, flags, 0);
}

[[gnu::visibility("default")]] int __open64_2(const char* path, int flags) {
  return OpenAt(AT_FDCWD, path, flags, 0);
}

[[gnu::visibility("default")]] int __openat_2(int dirFd, const char* path, int flags) {
  return OpenAt(dirFd, path, flags, 0);
}

[[gnu::visibility("default")]] int __openat64_2(int dirFd, const char* path, int flags) {
  return OpenAt(dirFd, path, flags, 0);
}

[[gnu::visibility("default")]] FILE* fopen(const char* path, const char* how) {
  if (StandIn* standIn = Active(); standIn != nullptr) {
    if (const std::optional<std::string> kernel = standIn->KernelPath(path)) {
      return Calls().fopen(kernel->c_str(), how);
    }
  }
  return Calls().fopen(path, how);
}

[[gnu::visibility("default")]] FILE* fopen64(const char* path, const char* how) {
  return fopen(path, how);
}

[[gnu::visibility("default")]] DIR* opendir(const char* path) {
  if (StandIn* standIn = Active(); standIn != nullptr) {
    if (const std::optional<std::string> kernel = standIn->KernelPath(path)) {
      return Calls().opendir(kernel->c_str());
    }
  }
  return Calls().opendir(path);
}

// An absolute path is the same whatever the directory; a relative one is never the stand-in's.
[[gnu::visibility("default")]] int stat(const char* path, struct stat* result) {
  return StatPath(path, result, [&](const char* real) { return Calls().stat(real, result); });
}

[[gnu::visibility("default")]] int stat64(const char* path, struct stat64* result) {
  return StatPath(path, result, [&](const char* real) { return Calls().stat64(real, result); });
}

[[gnu::visibility("default")]] int lstat(const char* path, struct stat* result) {
  return StatPath(path, result, [&](const char* real) { return Calls().lstat(real, result); });
}

[[gnu::visibility("default")]] int lstat64(const char* path, struct stat64* result) {
  return StatPath(path, result, [&](const char* real) { return Calls().lstat64(real, result); });
}

[[gnu::visibility("default")]] int fstatat(int dirFd, const char* path, struct stat* result,
                                           int flags) {
  return StatPath(path, result,
                  [&](const char* real) { return Calls().fstatat(dirFd, real, result, flags); });
}

[[gnu::visibility("default")]] int fstatat64(int dirFd, const char* path, struct stat64* result,
                                             int flags) {
  return StatPath(path, result,
                  [&](const char* real) { return Calls().fstatat64(dirFd, real, result, flags); });
}

[[gnu::visibility("default")]] int statx(int dirFd, const char* path, int flags, unsigned int mask,
                                         struct statx* result) {
  return StatPath(path, result, [&](const char* real) {
    return Calls().statx(dirFd, real, flags, mask, result);
  });
}

[[gnu::visibility("default")]] int ioctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* const argument = va_arg(arguments, void*);
  va_end(arguments);
  if (StandIn* standIn = Active(); standIn != nullptr && standIn->Owns(fd)) {
    return standIn->Ioctl(fd, request, argument);
  }
  return Calls().ioctl(fd, request, argument);
}

[[gnu::visibility("default")]] int close(int fd) {
  if (StandIn* standIn = Active()) return standIn->Close(fd, Calls().close);
  return Calls().close(fd);
}

[[gnu::visibility("default")]] int dup(int fd) {
  return Duplicated(fd, Calls().dup(fd));
}

[[gnu::visibility("default")]] int dup2(int fd, int newFd) {
  return Duplicated(fd, Calls().dup2(fd, newFd));
}

[[gnu::visibility("default")]] int dup3(int fd, int newFd, int flags) {
  return Duplicated(fd, Calls().dup3(fd, newFd, flags));
}

[[gnu::visibility("default")]] int fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* const argument = va_arg(arguments, void*);
  va_end(arguments);
  const int result = Calls().fcntl(fd, command, argument);
  if (!IsDuplication(command)) return result;
  return Duplicated(fd, result);
}

[[gnu::visibility("default")]] int fcntl64(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* const argument = va_arg(arguments, void*);
  va_end(arguments);
  return fcntl(fd, command, argument);
}

// Only ppdev may reach the port: the processor's port instructions are never granted.
[[gnu::visibility("default")]] int ioperm(unsigned long from, unsigned long count, int on) {
  char call[64];
  std::snprintf(call, sizeof call, "ioperm 0x%lX %lu %d", from, count, on);
  if (StandIn* standIn = Active()) return standIn->RefusePortInstructions(call);
  errno = EPERM;
  return -1;
}

[[gnu::visibility("default")]] int iopl(int level) {
  if (StandIn* standIn = Active()) {
    return standIn->RefusePortInstructions("iopl " + std::to_string(level));
  }
  errno = EPERM;
  return -1;
}

}  // extern "C"
