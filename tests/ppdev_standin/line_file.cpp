/*
 * Buffers lines in memory and writes them to one truncated file in large chunks: Add appends each
 * line and its newline and flushes once 256 KiB have gathered, and the destructor flushes the rest
 * before closing the descriptor.
 */
#include "tests/ppdev_standin/line_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zelkor::ppdev_standin {

namespace {

constexpr std::size_t kFlushBytes = 256 * 1024;
constexpr mode_t kFileMode = 0644;

}  // namespace

std::unique_ptr<LineFile> LineFile::Create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
  if (fd < 0) return nullptr;
  return std::make_unique<LineFile>(CreateKey{}, fd);
}

LineFile::LineFile(CreateKey, int fd) : fd_(fd) {
  buffer_.reserve(kFlushBytes);
}

LineFile::~LineFile() {
  Flush();
  ::close(fd_);
}

void LineFile::Add(const std::string& line) {
  buffer_.insert(buffer_.end(), line.begin(), line.end());
  buffer_.push_back('\n');
  if (buffer_.size() >= kFlushBytes) Flush();
}

void LineFile::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t put = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    // A write cut short by a signal is retried; a partial write moves done on and writes the rest.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  buffer_.clear();
}

}  // namespace zelkor::ppdev_standin
