// The file input/output error that ends a file command, with its code and the window's text
// for it.
#pragma once

#include <stdexcept>
#include <string>

#include "image_files/file_kind.h"

namespace zelkor {

inline constexpr int kFileNotFound = 2;
inline constexpr int kInvalidFilename = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kFileAccessDenied = 5;
inline constexpr int kReadBeyondEndOfFile = 100;
inline constexpr int kDiskFull = 101;

// "File not found", ..., and "I/O error %d" for every other code.
std::string InOutErrorText(int code);

class InOutError : public std::runtime_error {
 public:
  // systemError: the errno of the failed call, where there was one.
  explicit InOutError(int code, int systemError = 0, FileKind refused = FileKind::Plain)
      : std::runtime_error(InOutErrorText(code)),
        code_(code),
        systemError_(systemError),
        refused_(refused) {}
  int Code() const { return code_; }
  int SystemError() const { return systemError_; }
  // The kind of file refused for being no plain file; Plain where that was not the refusal.
  FileKind Refused() const { return refused_; }

 private:
  int code_;
  int systemError_;
  FileKind refused_;
};

// The system's own words for what went wrong ("is a directory", "too many levels of symbolic
// links"); the window's text where no system call failed.
std::string ReasonOf(const InOutError& error);

}  // namespace zelkor
