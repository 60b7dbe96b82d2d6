// libsrecord reports a fault through its quit hook and expects never to get control back. It
// also reports from its destructor, which closes the file and where no exception may pass.
// This hook turns every fault into BadImageFile: thrown where that is safe, otherwise kept
// until the library has returned.
#pragma once

#include <srecord/input.h>
#include <srecord/quit.h>

#include <cstdarg>
#include <optional>
#include <string>
#include <vector>

#include "image_files/image_formats.h"

namespace zelkor {

class LibraryFaults final : public srecord::quit {
 public:
  // standIn: the name the library was given for the file; messages name fileName instead.
  LibraryFaults(std::string standIn, std::string fileName);

  void message_v(const char* format, va_list args) override;
  // Throws BadImageFile, unless the library is closing or an exception is already on its way:
  // then the fault is kept and the library's code goes on.
  void exit(int status) override;

  // From now on every fault is kept: the library is about to close its file.
  void HoldFaults() { holding_ = true; }
  // Throws BadImageFile for the first fault kept, or for a warning that refuses the file.
  void ThrowAnyKept() const;

  // A fault the program itself finds in the records the library gives: refused at once, as
  // the problem of this file.
  [[noreturn]] void Refuse(ImageFileProblem problem) const;
  // The line of the file the input has reached; 0 where its input counts no lines.
  long LineOf(const srecord::input& in) const;

 private:
  std::optional<ImageFileProblem> RefusingWarning() const;
  // The library's message, its file's name in front, as the problem it names.
  ImageFileProblem Fault(const std::string& text, ImageFileProblemKind kind) const;

  std::string standIn_;
  std::string fileName_;
  bool holding_ = false;
  std::string lastMessage_;
  std::optional<ImageFileProblem> kept_;
  std::vector<std::string> warnings_;
};

}  // namespace zelkor
