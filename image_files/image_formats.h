// Image files in the three formats other programmer tools exchange: raw bytes, Intel HEX and
// Motorola S-record. A HEX or S-record file names the chip's bytes by address; bytes it leaves
// out are 0xFF, as on an erased chip. Every fault of a file is found before a byte of it is
// used, so a bad file can never reach the chip.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "image_files/file_calls.h"
#include "image_files/image_file_problem.h"
#include "image_files/image_format.h"
#include "image_files/image_placement.h"

namespace zelkor {

// By the file's extension: .hex .ihx .ihex .mcs are Intel HEX; .srec .s19 .s28 .s37 .mot .s
// are S-record; every other name is raw.
ImageFormat ImageFormatOfPath(const std::string& path);

// A file that cannot be used as an image, as its problem only: each front end words it.
class BadImageFile : public std::runtime_error {
 public:
  explicit BadImageFile(ImageFileProblem problem)
      : std::runtime_error("image file refused"), problem_(std::move(problem)) {}
  const ImageFileProblem& Problem() const { return problem_; }

 private:
  ImageFileProblem problem_;
};

// The chip's chipSize bytes as the file gives them, placed as placement says. Throws
// BadImageFile, also for data that lands outside the chip; a raw file must hold exactly
// chipSize bytes unless a placement is given.
std::vector<std::uint8_t> LoadImage(FileCalls& calls, const std::string& path, ImageFormat format,
                                    std::uint32_t chipSize, const ImagePlacement& placement = {});

// Replaces the file at path with the chip's bytes, addresses from 0; the old file stays as
// it was when writing fails. Throws BadImageFile.
void SaveImage(FileCalls& calls, const std::string& path, ImageFormat format,
               std::span<const std::uint8_t> chip);

}  // namespace zelkor
