/*
 * Opens the file once, refuses a file that is not plain or is too large, reads it whole, and
 * reports any file-call failure as CannotOpen.
 */
#include "image_files/image_file_door.h"

#include "image_files/image_file.h"
#include "image_files/image_formats.h"
#include "image_files/in_out_error.h"

namespace zelkor {

std::vector<std::uint8_t> ReadImageFile(FileCalls& calls, const std::string& path) {
  try {
    ImageFileReader file(calls, path);
    if (!file.IsPlainFile()) {
      ImageFileProblem problem{ImageFileProblemKind::NotPlainFile, path};
      problem.fileKind = file.Kind();
      throw BadImageFile(problem);
    }
    if (file.Size() > kImageFileLimit) throw BadImageFile({ImageFileProblemKind::TooLarge, path});
    // A file that shrank since its status ends early here and is reported as CannotOpen.
    return file.Read(file.Size());
  } catch (const InOutError& error) {
    throw BadImageFile(FileErrorProblem(ImageFileProblemKind::CannotOpen, path, error));
  }
}

}  // namespace zelkor
