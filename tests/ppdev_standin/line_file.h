// A file written a whole line at a time, gathered in memory and written out when the buffer
// fills and when it goes: the trace of every register access must not slow the port down.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zelkor::ppdev_standin {

class LineFile {
  struct CreateKey {
    explicit CreateKey() = default;
  };

 public:
  // Empties or makes the file; none when it cannot be written.
  static std::unique_ptr<LineFile> Create(const std::string& path);

  LineFile(CreateKey, int fd);
  ~LineFile();
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  void Add(const std::string& line);
  void Flush();

 private:
  int fd_;
  std::vector<char> buffer_;
};

}  // namespace zelkor::ppdev_standin
