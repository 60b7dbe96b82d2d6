/*
 * Picks an image's format from its file extension. A load reads the file whole, then either takes
 * it as raw chip bytes or hands it to the record reader. A save writes the chip either as raw
 * bytes or as Intel HEX or S-record text built in memory. Both paths go through the image-file
 * door and the careful save, and a failed file call on saving becomes a CannotSave problem.
 */
#include "image_files/image_formats.h"

#include <srecord/output/file/intel.h>
#include <srecord/record.h>

#include <algorithm>
#include <map>

#include "image/ascii_case.h"
#include "image_files/file_paths.h"
#include "image_files/image_file.h"
#include "image_files/image_file_door.h"
#include "image_files/in_out_error.h"
#include "image_files/memory_file.h"
#include "image_files/record_file_reader.h"
#include "image_files/srecord_motorola.h"

namespace zelkor {

namespace {

// Bytes per data record of a written file: the line length every EPROM tool reads.
constexpr int kRecordBytes = 16;
// 16-bit addresses: S1 records, the S-record form for chips up to 64 KiB.
constexpr int kSRecordAddressBytes = 2;
constexpr char kHeaderText[] = "zelkor";

// Keys are lower case and are looked up with AsciiLower of the extension; any extension not listed
// means raw.
const std::map<std::string, ImageFormat> kFormatOfExtension{
    {".hex", ImageFormat::IntelHex},  {".ihx", ImageFormat::IntelHex},
    {".ihex", ImageFormat::IntelHex}, {".mcs", ImageFormat::IntelHex},
    {".srec", ImageFormat::SRecord},  {".s19", ImageFormat::SRecord},
    {".s28", ImageFormat::SRecord},   {".s37", ImageFormat::SRecord},
    {".mot", ImageFormat::SRecord},   {".s", ImageFormat::SRecord},
};

// A raw file is the chip's bytes and nothing else.
std::vector<std::uint8_t> RawImage(const std::string& path, std::vector<std::uint8_t> bytes,
                                   std::uint32_t chipSize) {
  // Exact size only: a 32 KiB file for a 64 KiB chip is refused, with a hint when its text starts
  // like records.
  if (bytes.size() != chipSize) {
    ImageFileProblem problem{ImageFileProblemKind::RawSize, path};
    problem.size = bytes.size();
    problem.chipSize = chipSize;
    problem.looksLike = RecordFormatOfText(bytes);
    throw BadImageFile(problem);
  }
  return bytes;
}

// In memory first, so that the library's writer never meets a full disk: the bytes reach the
// real file through the image files' own careful save.
std::vector<std::uint8_t> RecordsText(ImageFormat format, std::span<const std::uint8_t> chip) {
  MemoryFile memory;
  {
    const srecord::output::pointer out = format == ImageFormat::IntelHex
                                             ? srecord::output_file_intel::create(memory.Path())
                                             : srecord::output_file_motorola::create(memory.Path());
    out->preferred_block_size_set(kRecordBytes);
    if (format == ImageFormat::SRecord) {
      out->address_length_set(kSRecordAddressBytes);
      const srecord::record header(srecord::record::type_header, 0,
                                   reinterpret_cast<const srecord::record::data_t*>(kHeaderText),
                                   sizeof kHeaderText - 1);
      out->write_header(&header);
    }
    // The whole chip from address 0, 16 bytes a record: a 64 KiB chip gives 4096 data records.
    out->write_data(0, chip.data(), chip.size());
    if (format == ImageFormat::SRecord) out->write_execution_start_address(nullptr);
  }
  return memory.Content();
}

}  // namespace

ImageFormat ImageFormatOfPath(const std::string& path) {
  const std::string name = FileNameOf(path);
  // Only the last dot of the name counts, so a dot in a directory does not: "v1.2/rom" is raw.
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return ImageFormat::Raw;
  const auto known = kFormatOfExtension.find(AsciiLower(name.substr(dot)));
  return known == kFormatOfExtension.end() ? ImageFormat::Raw : known->second;
}

std::vector<std::uint8_t> LoadImage(FileCalls& calls, const std::string& path, ImageFormat format,
                                    std::uint32_t chipSize, const ImagePlacement& placement) {
  std::vector<std::uint8_t> bytes = ReadImageFile(calls, path);
  // A raw file with a placement goes through the record reader, like the record files.
  if (format == ImageFormat::Raw && !placement.Given()) {
    return RawImage(path, std::move(bytes), chipSize);
  }
  return ReadRecordFile(bytes, path, format, chipSize, placement);
}

void SaveImage(FileCalls& calls, const std::string& path, ImageFormat format,
               std::span<const std::uint8_t> chip) {
  try {
    if (format == ImageFormat::Raw) {
      SaveImageFile(calls, path, chip);
    } else {
      SaveImageFile(calls, path, RecordsText(format, chip));
    }
  } catch (const InOutError& error) {
    throw BadImageFile(FileErrorProblem(ImageFileProblemKind::CannotSave, path, error));
  }
}

}  // namespace zelkor
