/*
 * Forwards each PortCalls method to its POSIX or glibc call; only the ioperm and port-instruction
 * methods depend on the processor, and elsewhere they refuse with ENOSYS and read as a floating
 * bus. SystemPortCalls hands out one shared instance.
 */
#include "port_access/port_calls.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

#include "port_access/port.h"

namespace zelkor {

int PortCalls::Open(const std::string& path, int flags) {
  return ::open(path.c_str(), flags);
}

int PortCalls::Close(int fd) {
  return ::close(fd);
}

int PortCalls::Ioctl(int fd, unsigned long request, void* argument) {
  return ::ioctl(fd, request, argument);
}

std::string PortCalls::NodeGroup(const std::string& path) {
  struct stat node {};
  if (::stat(path.c_str(), &node) != 0) return {};
  // The group's strings must fit these 4096 bytes; a getgrgid_r that needs more fails, and the
  // group reads as unknown.
  std::vector<char> buffer(4096);
  struct group entry {};
  struct group* found = nullptr;
  if (::getgrgid_r(node.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr) {
    return {};
  }
  return found->gr_name;
}

// The only place that knows whether the processor has IN and OUT instructions.
#if defined(__x86_64__) || defined(__i386__)

int PortCalls::Ioperm(unsigned long from, unsigned long count, bool allow) {
  return ::ioperm(from, count, allow ? 1 : 0);
}

void PortCalls::OutByte(std::uint16_t port, std::uint8_t value) {
  ::outb(value, port);
}

std::uint8_t PortCalls::InByte(std::uint16_t port) {
  return ::inb(port);
}

#else

int PortCalls::Ioperm(unsigned long, unsigned long, bool) {
  // errno is set because callers such as DirectIoPort::Probe read it after a failed Ioperm.
  errno = ENOSYS;
  return -1;
}

void PortCalls::OutByte(std::uint16_t, std::uint8_t) {}

std::uint8_t PortCalls::InByte(std::uint16_t) {
  return kFloatingBus;
}

#endif

PortCalls& SystemPortCalls() {
  static PortCalls calls;
  return calls;
}

}  // namespace zelkor
