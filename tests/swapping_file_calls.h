// File calls that take a file away, or put another in its place, right after it was opened:
// the race between a program's checks and its reading, made to happen every time.
#pragma once

#include <cstdio>
#include <string>

#include "image_files/file_calls.h"

namespace zelkor::testing {

class SwappingFileCalls : public FileCalls {
 public:
  // replacement: the file renamed over path; empty to remove path instead.
  SwappingFileCalls(std::string path, std::string replacement)
      : path_(std::move(path)), replacement_(std::move(replacement)) {}

  int Open(const std::string& path, int flags, mode_t mode) override {
    const int fd = FileCalls::Open(path, flags, mode);
    if (path == path_) {
      if (replacement_.empty()) {
        std::remove(path_.c_str());
      } else {
        std::rename(replacement_.c_str(), path_.c_str());
      }
    }
    return fd;
  }

 private:
  std::string path_;
  std::string replacement_;
};

}  // namespace zelkor::testing
