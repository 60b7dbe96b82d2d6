// File calls that reach the real disk but fail where the test says, and a record of the calls
// in order.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "image_files/file_calls.h"
#include "temp_dir_test.h"

namespace zelkor::testing {

enum class Call {
  Open,
  Stat,
  Read,
  Write,
  Fchmod,
  Fchown,
  Fsync,
  Close,
  Rename,
  Fallocate,
  Ftruncate,
  ListXattr,
  Access,
};

inline constexpr std::size_t kMidwayChunk = 4096;

class FailingFileCalls : public FileCalls {
 public:
  // The occurrence (1 = first) of call that fails with err; err 0 makes a read or write
  // return 0 bytes instead.
  std::optional<Call> failing;
  int occurrence = 1;
  int err = EIO;
  // Non-zero: each read or write moves at most this many bytes, so a failure can come midway.
  std::size_t chunk = 0;
  // Refuses every open that could change a file, as a write-protected medium does.
  bool readOnlyMedium = false;
  std::vector<std::string> log;

  FailingFileCalls() = default;
  // The usual fault of these tests: one call fails midway through a file moved in 4 KiB steps.
  FailingFileCalls(Call call, int callOccurrence, int error)
      : failing(call), occurrence(callOccurrence), err(error), chunk(kMidwayChunk) {}

  int Open(const std::string& path, int flags, mode_t mode) override {
    log.push_back("open " + std::filesystem::path(path).filename().string());
    if (readOnlyMedium && ((flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)))) {
      errno = EROFS;
      return -1;
    }
    return Fails(Call::Open) ? -1 : FileCalls::Open(path, flags, mode);
  }
  int Stat(const std::string& path, struct stat& info) override {
    log.push_back("stat");
    return Fails(Call::Stat) ? -1 : FileCalls::Stat(path, info);
  }
  ssize_t Read(int fd, void* bytes, std::size_t count) override {
    log.push_back("read");
    return Fails(Call::Read) ? Failed() : FileCalls::Read(fd, bytes, Capped(count));
  }
  ssize_t Write(int fd, const void* bytes, std::size_t count) override {
    log.push_back("write");
    return Fails(Call::Write) ? Failed() : FileCalls::Write(fd, bytes, Capped(count));
  }
  int Fchown(int fd, uid_t owner, gid_t group) override {
    log.push_back("fchown");
    return Fails(Call::Fchown) ? -1 : FileCalls::Fchown(fd, owner, group);
  }
  int Fchmod(int fd, mode_t mode) override {
    log.push_back("fchmod");
    return Fails(Call::Fchmod) ? -1 : FileCalls::Fchmod(fd, mode);
  }
  int Fsync(int fd) override {
    log.push_back("fsync");
    return Fails(Call::Fsync) ? -1 : FileCalls::Fsync(fd);
  }
  int Close(int fd) override {
    log.push_back("close");
    // The descriptor goes even when close reports an error, as on Linux.
    const int result = FileCalls::Close(fd);
    return Fails(Call::Close) ? -1 : result;
  }
  int Rename(const std::string& from, const std::string& to) override {
    log.push_back("rename");
    return Fails(Call::Rename) ? -1 : FileCalls::Rename(from, to);
  }
  int Fallocate(int fd, off_t length) override {
    log.push_back("fallocate");
    return Fails(Call::Fallocate) ? -1 : FileCalls::Fallocate(fd, length);
  }
  int Ftruncate(int fd, off_t length) override {
    log.push_back("ftruncate");
    return Fails(Call::Ftruncate) ? -1 : FileCalls::Ftruncate(fd, length);
  }
  // A failing list with err 0 stands for a file that carries attributes.
  ssize_t ListXattr(const std::string& path) override {
    log.push_back("listxattr");
    if (Fails(Call::ListXattr)) return err == 0 ? 1 : -1;
    return FileCalls::ListXattr(path);
  }
  int Access(const std::string& path, int mode) override {
    log.push_back("access");
    return Fails(Call::Access) ? -1 : FileCalls::Access(path, mode);
  }

 private:
  bool Fails(Call call) {
    if (failing != call || ++seen_ != occurrence) return false;
    errno = err;
    return true;
  }
  ssize_t Failed() const { return err == 0 ? 0 : -1; }
  std::size_t Capped(std::size_t count) const {
    return chunk == 0 ? count : std::min(count, chunk);
  }

  int seen_ = 0;
};

// Bytes that differ from their neighbours and from 0xFF, so that a shift or a missing
// stretch shows.
inline std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>((i * 7 + (i >> 8) + seed) % 0xFF);
  }
  return bytes;
}

}  // namespace zelkor::testing
