#include "image_files/image_file_door.h"

#include "image_files/image_file.h"
#include "image_files/image_formats.h"
#include "image_files/in_out_error.h"

namespace zelkor {

std::vector<std::uint8_t> ReadImageFile(FileCalls& calls, const std::string& path) {
  try {
    ImageFileReader file(calls, path);
    if (const char* kind = file.KindRefusal()) throw BadImageFile(path + ": " + kind);
    if (file.Size() > kImageFileLimit) {
      throw BadImageFile(path + ": larger than " + kImageFileLimitText);
    }
    return file.Read(file.Size());
  } catch (const InOutError& error) {
    throw BadImageFile(path + ": " + ReasonOf(error));
  }
}

}  // namespace zelkor
