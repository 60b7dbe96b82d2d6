/*
 * Turns an input/output error code into the window's text, or gives the system's own words where a
 * system call failed.
 */
#include "image_files/in_out_error.h"

#include <cctype>
#include <cstring>

namespace zelkor {

std::string InOutErrorText(int code) {
  switch (code) {
    case kFileNotFound:
      return "File not found";
    case kInvalidFilename:
      return "Invalid filename";
    case kTooManyOpenFiles:
      return "Too many open files";
    case kFileAccessDenied:
      return "File access denied";
    case kReadBeyondEndOfFile:
      return "Read beyond end of file";
    case kDiskFull:
      return "Disk full";
    default:
      return "I/O error " + std::to_string(code);
  }
}

std::string ReasonOf(const InOutError& error) {
  if (error.SystemError() == 0) return error.what();
  std::string text = std::strerror(error.SystemError());
  // Only the first letter is lowered, so "Is a directory" becomes "is a directory".
  if (!text.empty()) text.front() = static_cast<char>(std::tolower(text.front()));
  return text;
}

}  // namespace zelkor
