// Why a file holds no image the program can use, as a value: each front end says it in its
// own words from the kind and the numbers, never from a text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "image_files/file_kind.h"
#include "image_files/image_format.h"
#include "image_files/in_out_error.h"

namespace zelkor {

enum class ImageFileProblemKind {
  CannotOpen,      // ioError, and systemError where a call failed
  NotPlainFile,    // fileKind: a named pipe, a device, a socket
  TooLarge,        // beyond kImageFileLimit
  RawSize,         // size: a raw file's bytes, not chipSize; looksLike where its text is records
  DataBeyondChip,  // line, first..last, fittingOffset: data past the chip's chipSize bytes
  DataBeforeChip,  // line, first..last: data the offset put before the chip's first byte
  ByteGivenAgain,  // line, first: the address given again as value, after earlier
  DataAfterEnd,    // line: more after the HEX end-of-file record
  Records,         // line, detail: the record library's own words for what is wrong
  RecordsWarning,  // line, detail: a warning of the library that refuses the file
  CannotSave,      // ioError, systemError, and fileKind where the file is no plain file
};

struct ImageFileProblem {
  ImageFileProblem(ImageFileProblemKind kind, std::string file)
      : kind(kind), file(std::move(file)) {}

  ImageFileProblemKind kind;
  std::string file;
  long line = 0;  // 0 where no line is at fault
  std::uint64_t size = 0;
  std::uint32_t chipSize = 0;
  std::int64_t first = 0;
  std::int64_t last = 0;
  // The offset that would place all the file's data in the chip, where one would.
  std::optional<std::int64_t> fittingOffset;
  std::uint8_t value = 0;
  std::uint8_t earlier = 0;
  FileKind fileKind = FileKind::Plain;
  int ioError = 0;
  int systemError = 0;
  std::optional<ImageFormat> looksLike;
  // The library's words, which are English wherever the program runs.
  std::string detail;
};

// A file call's failure as the problem of the file at path: CannotOpen or CannotSave.
ImageFileProblem FileErrorProblem(ImageFileProblemKind kind, const std::string& path,
                                  const InOutError& error);

// The format of records a text starts with: ':' begins Intel HEX, "S0".."S9" an S-record file.
// A file named as raw that starts so was most likely meant to be read as records.
std::optional<ImageFormat> RecordFormatOfText(std::span<const std::uint8_t> text);

}  // namespace zelkor
