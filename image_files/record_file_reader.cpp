#include "image_files/record_file_reader.h"

#include <srecord/input/file/intel.h>
#include <srecord/record.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cctype>
#include <memory>

#include "image_files/image_placement.h"
#include "image_files/library_faults.h"
#include "image_files/memory_file.h"
#include "image_files/raw_bytes_input.h"
#include "image_files/srecord_motorola.h"

namespace zelkor {

namespace {

constexpr std::uint8_t kMissingByte = 0xFF;

// The one place the library's reader is made, over the name of the text standing in for the
// file. Whatever else the library is to do with the input starts here.
srecord::input::pointer LibraryInput(ImageFormat format, const std::string& standIn) {
  if (format == ImageFormat::IntelHex) return srecord::input_file_intel::create(standIn);
  return srecord::input_file_motorola::create(standIn);
}

[[noreturn]] void RefuseBeyondChip(const srecord::input& in, const LibraryFaults& faults,
                                   std::uint64_t first, std::uint64_t end, std::uint32_t chipSize) {
  ImageFileProblem problem{ImageFileProblemKind::DataBeyondChip, {}};
  problem.line = faults.LineOf(in);
  problem.first = static_cast<std::int64_t>(first);
  problem.last = static_cast<std::int64_t>(end - 1);
  problem.chipSize = chipSize;
  faults.Refuse(problem);
}

[[noreturn]] void RefuseGivenAgain(const srecord::input& in, const LibraryFaults& faults,
                                   std::size_t address, std::uint8_t value, std::uint8_t earlier) {
  ImageFileProblem problem{ImageFileProblemKind::ByteGivenAgain, {}};
  problem.line = faults.LineOf(in);
  problem.first = static_cast<std::int64_t>(address);
  problem.value = value;
  problem.earlier = earlier;
  faults.Refuse(problem);
}

// Each data record in turn, checked against the chip's size and against the bytes given
// before it; a fault names the record's line.
std::vector<std::uint8_t> LoadRecords(srecord::input& in, std::uint32_t chipSize,
                                      const LibraryFaults& faults) {
  std::vector<std::uint8_t> chip(chipSize, kMissingByte);
  std::vector<bool> given(chipSize, false);
  srecord::record record;
  while (in.read(record)) {
    if (record.get_type() != srecord::record::type_data) continue;
    const std::uint64_t first = record.get_address();
    const std::uint64_t end = first + record.get_length();
    if (end > chipSize) RefuseBeyondChip(in, faults, first, end, chipSize);
    for (std::size_t i = 0; i < record.get_length(); ++i) {
      const std::size_t address = first + i;
      const auto value = static_cast<std::uint8_t>(record.get_data(i));
      if (given[address] && chip[address] != value) {
        RefuseGivenAgain(in, faults, address, value, chip[address]);
      }
      chip[address] = value;
      given[address] = true;
    }
  }
  return chip;
}

// The library stops reading a HEX file at its end-of-file record and passes over whatever
// follows; two files run together would lose the second one without a word. Lines are
// counted as the library counts them, by their line feeds.
void RefuseLinesAfterTheEnd(std::span<const std::uint8_t> text, const LibraryFaults& faults,
                            long endLine) {
  long line = 1;
  for (const std::uint8_t c : text) {
    if (c == '\n') {
      ++line;
    } else if (line > endLine && std::isspace(c) == 0) {
      ImageFileProblem problem{ImageFileProblemKind::DataAfterEnd, {}};
      problem.line = line;
      faults.Refuse(problem);
    }
  }
}

// An input whose file never opened cannot be destroyed: the library's destructor opens the
// file once more and, should that fail as well, closes a stream that does not exist. Such an
// input, a few dozen bytes, stays for the rest of the run.
void KeepIfNeverOpened(const srecord::input::pointer& in) {
  if (in->filename_and_line() != in->filename()) return;
  static_cast<void>(std::make_unique<srecord::input::pointer>(in).release());
}

}  // namespace

std::vector<std::uint8_t> ReadRecordFile(std::span<const std::uint8_t> text,
                                         const std::string& fileName, ImageFormat format,
                                         std::uint32_t chipSize, const ImagePlacement& placement) {
  MemoryFile memory;
  if (format == ImageFormat::Raw) {
    LibraryFaults faults(fileName, fileName);
    const srecord::input::pointer placed =
        PlaceInput(boost::make_shared<RawBytesInput>(
                       fileName, std::vector<std::uint8_t>(text.begin(), text.end())),
                   placement, chipSize, faults);
    std::vector<std::uint8_t> chip = LoadRecords(*placed, chipSize, faults);
    faults.ThrowAnyKept();
    return chip;
  }
  memory.Fill(text);
  LibraryFaults faults(memory.Path(), fileName);
  srecord::input::pointer file = LibraryInput(format, memory.Path());
  srecord::input::pointer in = PlaceInput(file, placement, chipSize, faults);
  std::vector<std::uint8_t> chip;
  try {
    chip = LoadRecords(*in, chipSize, faults);
  } catch (...) {
    KeepIfNeverOpened(file);
    throw;
  }
  const long endLine = faults.LineOf(*file);
  faults.HoldFaults();
  in.reset();
  file.reset();
  if (format == ImageFormat::IntelHex) RefuseLinesAfterTheEnd(text, faults, endLine);
  faults.ThrowAnyKept();
  return chip;
}

}  // namespace zelkor
