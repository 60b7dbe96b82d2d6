/*
 * Holds the last data and control levels in a two-byte file mapped shared into the process. Open
 * creates the file or sets its size to two bytes and maps it, Written stores each data or control
 * write straight into the mapping, and the destructor unmaps and closes the file.
 */
#include "tests/ppdev_standin/port_levels.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/ppdev_standin/port_registers_sink.h"

namespace zelkor::ppdev_standin {

namespace {

constexpr std::size_t kSize = 2;

}  // namespace

std::unique_ptr<PortLevels> PortLevels::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  struct stat status {};
  // A new file's bytes are zero: a port at power-on.
  if (::fstat(fd, &status) != 0 ||
      (status.st_size != static_cast<off_t>(kSize) && ::ftruncate(fd, kSize) != 0)) {
    ::close(fd);
    return nullptr;
  }
  // MAP_SHARED puts each store in the file itself, with no write call that could be lost.
  void* mapped = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PortLevels>(OpenKey{}, fd, static_cast<std::uint8_t*>(mapped));
}

PortLevels::PortLevels(OpenKey, int fd, std::uint8_t* levels) : fd_(fd), levels_(levels) {}

PortLevels::~PortLevels() {
  ::munmap(levels_, kSize);
  ::close(fd_);
}

void PortLevels::Written(std::uint16_t offset, std::uint8_t value) {
  if (offset == kDataOffset) levels_[kData] = value;
  if (offset == kControlOffset) levels_[kControl] = value;
}

}  // namespace zelkor::ppdev_standin
