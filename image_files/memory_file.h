// A file that lives in memory only and has a name any library can open: /proc/self/fd/N.
// The library's readers and writers then never meet the disk, a pipe or a file that someone
// replaces; the bytes reach or leave the real file through the image files' own code.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zelkor {

class MemoryFile {
 public:
  // Throws InOutError when the system has no room for another file.
  MemoryFile();
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // The name under which this process opens the file again.
  std::string Path() const;
  // Puts bytes at the start of the empty file.
  void Fill(std::span<const std::uint8_t> bytes);
  std::vector<std::uint8_t> Content() const;

 private:
  int fd_;
};

}  // namespace zelkor
