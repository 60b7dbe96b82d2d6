#include "image_files/record_file_reader.h"

#include <srecord/input/file/intel.h>
#include <srecord/record.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cctype>
#include <cstdlib>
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

// Each data record in turn, checked against the chip's size and against the bytes given
// before it; a fault names the record's line.
std::vector<std::uint8_t> LoadRecords(srecord::input& in, std::uint32_t chipSize) {
  std::vector<std::uint8_t> chip(chipSize, kMissingByte);
  std::vector<bool> given(chipSize, false);
  srecord::record record;
  while (in.read(record)) {
    if (record.get_type() != srecord::record::type_data) continue;
    const std::uint64_t first = record.get_address();
    const std::uint64_t end = first + record.get_length();
    if (end > chipSize) {
      in.fatal_error("data at 0x%llX..0x%llX lies beyond the chip's %lu bytes",
                     static_cast<unsigned long long>(first),
                     static_cast<unsigned long long>(end - 1),
                     static_cast<unsigned long>(chipSize));
    }
    for (std::size_t i = 0; i < record.get_length(); ++i) {
      const std::size_t address = first + i;
      const auto value = static_cast<std::uint8_t>(record.get_data(i));
      if (given[address] && chip[address] != value) {
        in.fatal_error("the byte at 0x%04zX is given again, as %02X instead of %02X", address,
                       value, chip[address]);
      }
      chip[address] = value;
      given[address] = true;
    }
  }
  return chip;
}

// The line the library stopped reading at, from its "name: line".
long LineReached(const srecord::input& in) {
  const std::string where = in.filename_and_line();
  const auto colon = where.rfind(": ");
  return colon == std::string::npos ? 0 : std::strtol(where.c_str() + colon + 2, nullptr, 10);
}

// The library stops reading a HEX file at its end-of-file record and passes over whatever
// follows; two files run together would lose the second one without a word. Lines are
// counted as the library counts them, by their line feeds.
void RefuseLinesAfterTheEnd(std::span<const std::uint8_t> text, const std::string& fileName,
                            long endLine) {
  long line = 1;
  for (const std::uint8_t c : text) {
    if (c == '\n') {
      ++line;
    } else if (line > endLine && std::isspace(c) == 0) {
      throw BadImageFile(fileName + ": " + std::to_string(line) +
                         ": data after the end-of-file record");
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
    std::vector<std::uint8_t> chip = LoadRecords(*placed, chipSize);
    faults.ThrowAnyKept();
    return chip;
  }
  memory.Fill(text);
  LibraryFaults faults(memory.Path(), fileName);
  srecord::input::pointer file = LibraryInput(format, memory.Path());
  srecord::input::pointer in = PlaceInput(file, placement, chipSize, faults);
  std::vector<std::uint8_t> chip;
  try {
    chip = LoadRecords(*in, chipSize);
  } catch (...) {
    KeepIfNeverOpened(file);
    throw;
  }
  const long endLine = LineReached(*file);
  faults.HoldFaults();
  in.reset();
  file.reset();
  if (format == ImageFormat::IntelHex) RefuseLinesAfterTheEnd(text, fileName, endLine);
  faults.ThrowAnyKept();
  return chip;
}

}  // namespace zelkor
