/*
 * Builds image-file problems from a failed file call, and tells record text from raw bytes by its
 * first characters.
 */
#include "image_files/image_file_problem.h"

namespace zelkor {

ImageFileProblem FileErrorProblem(ImageFileProblemKind kind, const std::string& path,
                                  const InOutError& error) {
  ImageFileProblem problem{kind, path};
  problem.ioError = error.Code();
  problem.systemError = error.SystemError();
  problem.fileKind = error.Refused();
  return problem;
}

std::optional<ImageFormat> RecordFormatOfText(std::span<const std::uint8_t> text) {
  if (text.empty()) return std::nullopt;
  if (text[0] == ':') return ImageFormat::IntelHex;
  // "S1..." is S-record, while "Sx" or a lone "S" is not.
  if (text.size() >= 2 && text[0] == 'S' && text[1] >= '0' && text[1] <= '9') {
    return ImageFormat::SRecord;
  }
  return std::nullopt;
}

}  // namespace zelkor
