// The reading end of a named pipe, opened before the program that writes it starts, so that
// the program finds a reader there; read, or left unread, as a test needs.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace zelkor::testing {

class FifoReader {
 public:
  explicit FifoReader(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~FifoReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  bool Opened() const { return fd_ >= 0; }

  // How many bytes arrived next, waiting at most limit for them; 0 once the writer has closed
  // the pipe or the time is up.
  std::size_t Read(char* block, std::size_t size, std::chrono::milliseconds limit) const {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(limit.count())) <= 0) return 0;
    const ssize_t got = ::read(fd_, block, size);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }

 private:
  int fd_;
};

}  // namespace zelkor::testing
