/*
 * Keeps an anonymous in-memory file open for the object's lifetime: Path names it under /proc,
 * Fill writes bytes from offset 0, and Content reads all of it back from the start.
 */
#include "image_files/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "image_files/file_calls.h"
#include "image_files/in_out_error.h"

namespace zelkor {

namespace {

constexpr std::size_t kBlockBytes = 65536;

}  // namespace

MemoryFile::MemoryFile() : fd_(::memfd_create("zelkor-image", MFD_CLOEXEC)) {
  if (fd_ < 0) ThrowLastFileError();
}

MemoryFile::~MemoryFile() {
  ::close(fd_);
}

std::string MemoryFile::Path() const {
  return "/proc/self/fd/" + std::to_string(fd_);
}

void MemoryFile::Fill(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    // A pwrite can write less than asked, so the loop goes on from done; an interrupted call is
    // retried, and a write of zero bytes counts as a full disk.
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) ThrowLastFileError();
    if (put == 0) throw InOutError(kDiskFull);
    done += static_cast<std::size_t>(put);
  }
}

std::vector<std::uint8_t> MemoryFile::Content() const {
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, kBlockBytes> block{};
  // Reads by position in 64 KiB blocks until a read returns 0.
  for (off_t offset = 0;;) {
    const ssize_t got = ::pread(fd_, block.data(), block.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowLastFileError();
    if (got == 0) return bytes;
    bytes.insert(bytes.end(), block.begin(), block.begin() + got);
    offset += got;
  }
}

}  // namespace zelkor
