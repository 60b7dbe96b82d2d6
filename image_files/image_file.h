// Raw image files: the chip's bytes in address order, no header. Loading never touches the
// image until the whole file has arrived; saving keeps the file it replaces the same file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image_files/file_calls.h"
#include "image_files/file_kind.h"

namespace zelkor {

// An image file opened for reading only, so that images on read-only media load too.
class ImageFileReader {
 public:
  // Throws InOutError when the file cannot be opened or is a directory.
  ImageFileReader(FileCalls& calls, const std::string& path);

  std::uint64_t Size() const { return size_; }
  // False for a device or a pipe: whatever size it shows, it is no image.
  bool IsPlainFile() const { return Kind() == FileKind::Plain; }
  FileKind Kind() const { return FileKindOf(type_); }
  // count bytes from the start of the file, in an area of their own.
  std::vector<std::uint8_t> Read(std::size_t count);

 private:
  OpenFile file_;
  std::uint64_t size_;
  mode_t type_;
};

// Replaces the content of the file at path, or creates it, with bytes. A file that was there
// keeps its permissions, owner, group, other names, access lists and attributes: it is
// replaced by a complete new file only when that loses none of them, and otherwise written
// in place after its room is reserved. A symbolic link stays and the file it names gets the
// bytes. On failure throws InOutError and leaves no temporary file; a replaced file stays as
// it was unless it had to be written in place.
void SaveImageFile(FileCalls& calls, const std::string& path, std::span<const std::uint8_t> bytes);

// Throws the InOutError that saving to path would meet when the file could not be written or
// created there, before the bytes exist; changes nothing at path.
void CheckImageFileSavable(FileCalls& calls, const std::string& path);

}  // namespace zelkor
