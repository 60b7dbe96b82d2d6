#include "image/image_formats.h"

#include <srecord/input/file/intel.h>
#include <srecord/output/file/intel.h>
#include <srecord/quit.h>
#include <srecord/record.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/make_shared.hpp>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "image/image_buffer.h"
#include "image/image_file.h"
#include "image/image_placement.h"
#include "image/in_out_error.h"
#include "image/raw_bytes_input.h"
#include "image/srecord_motorola.h"

namespace zelkor {

namespace {

constexpr std::uint8_t kMissingByte = 0xFF;
// The most a raw file may hold when it is placed rather than taken as the chip: room for an
// offset into a ROM dump many times the chip's size, never a whole disk in memory.
constexpr std::uint64_t kMaxPlacedRawBytes = 16u << 20;
// Bytes per data record of a written file: the line length every EPROM tool reads.
constexpr int kRecordBytes = 16;
// 16-bit addresses: S1 records, the S-record form for chips up to 64 KiB.
constexpr int kSRecordAddressBytes = 2;
constexpr char kHeaderText[] = "zelkor";

// What the library only warns about yet is harmless: S-record files without the optional
// header or start-address record. Every other warning refuses the file.
constexpr std::array kHarmlessWarnings{"no header record", "no execution start address record"};

const std::map<std::string, ImageFormat> kFormatOfExtension{
    {".hex", ImageFormat::IntelHex},  {".ihx", ImageFormat::IntelHex},
    {".ihex", ImageFormat::IntelHex}, {".mcs", ImageFormat::IntelHex},
    {".srec", ImageFormat::SRecord},  {".s19", ImageFormat::SRecord},
    {".s28", ImageFormat::SRecord},   {".s37", ImageFormat::SRecord},
    {".mot", ImageFormat::SRecord},   {".s", ImageFormat::SRecord},
};

std::string Formatted(const char* format, va_list args) {
  std::array<char, 512> text{};
  std::vsnprintf(text.data(), text.size(), format, args);
  return text.data();
}

constexpr const char* kWarningMark = "warning: ";

std::string RefusalOf(std::string warning) {
  if (const auto mark = warning.find(kWarningMark); mark != std::string::npos) {
    warning.erase(mark, std::char_traits<char>::length(kWarningMark));
  }
  return warning + "; the file is refused";
}

// The library reports a fault by printing it and ending the process; this turns the fault
// into a BadImageFile and keeps the warnings for the caller to judge.
class FaultCollector final : public srecord::quit {
 public:
  void message_v(const char* format, va_list args) override {
    const std::string text = Formatted(format, args);
    if (text.find(": warning: ") != std::string::npos) {
      warnings_.push_back(text);
    } else {
      fault_ = text;
    }
  }
  // Never returns to the library's code that gave up on the file.
  void exit(int) override { throw BadImageFile(fault_); }

  // The first warning that refuses the file, if any.
  std::optional<std::string> RefusingWarning() const {
    for (const std::string& warning : warnings_) {
      const bool harmless =
          std::any_of(kHarmlessWarnings.begin(), kHarmlessWarnings.end(),
                      [&](const char* known) { return warning.find(known) != std::string::npos; });
      // The library calls it a warning, but here it refuses the file: say so, not "warning".
      if (!harmless) return RefusalOf(warning);
    }
    return std::nullopt;
  }

 private:
  std::string fault_;
  std::vector<std::string> warnings_;
};

// Opened once by us first, so that a missing or unreadable file is refused before the
// library, which cannot recover from that, ever sees it.
void RequireReadable(const std::string& path) {
  try {
    const ImageFileReader probe(path);
  } catch (const InOutError& error) {
    throw BadImageFile(path + ": " + ReasonOf(error));
  }
}

std::vector<std::uint8_t> LoadRaw(const std::string& path, std::uint32_t chipSize) {
  try {
    ImageFileReader reader(path);
    if (reader.Size() != chipSize) {
      throw BadImageFile(path + ": " + std::to_string(reader.Size()) +
                         " bytes; a raw image of this chip has exactly " +
                         std::to_string(chipSize));
    }
    return reader.Read(chipSize);
  } catch (const InOutError& error) {
    throw BadImageFile(path + ": " + ReasonOf(error));
  }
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

// The library stops reading a HEX file at its end-of-file record and passes over whatever
// follows; two files run together would lose the second one without a word.
void RefuseLinesAfterTheEnd(const std::string& path, const std::string& fileAndLine) {
  const auto colon = fileAndLine.rfind(": ");
  if (colon == std::string::npos) return;
  const long endLine = std::strtol(fileAndLine.c_str() + colon + 2, nullptr, 10);
  std::ifstream in(path, std::ios::binary);
  long number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const bool blank =
        std::all_of(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c) != 0; });
    if (number > endLine && !blank) {
      throw BadImageFile(path + ": " + std::to_string(number) +
                         ": data after the end-of-file record");
    }
  }
}

std::vector<std::uint8_t> LoadWithLibrary(const std::string& path, ImageFormat format,
                                          std::uint32_t chipSize, const ImagePlacement& placement) {
  RequireReadable(path);
  FaultCollector faults;
  std::vector<std::uint8_t> chip;
  {
    const srecord::input_file::pointer file = format == ImageFormat::IntelHex
                                                  ? srecord::input_file_intel::create(path)
                                                  : srecord::input_file_motorola::create(path);
    const srecord::input::pointer placed = PlaceInput(file, placement, chipSize, faults);
    chip = LoadRecords(*placed, chipSize);
    if (format == ImageFormat::IntelHex) {
      RefuseLinesAfterTheEnd(path, static_cast<const srecord::input&>(*file).filename_and_line());
    }
  }
  if (const auto warning = faults.RefusingWarning()) throw BadImageFile(*warning);
  return chip;
}

// A raw file that is placed: its bytes are data from file address 0, of any length.
std::vector<std::uint8_t> LoadPlacedRaw(const std::string& path, std::uint32_t chipSize,
                                        const ImagePlacement& placement) {
  std::vector<std::uint8_t> bytes;
  try {
    ImageFileReader reader(path);
    if (!reader.IsPlainFile() || reader.Size() > kMaxPlacedRawBytes) {
      throw BadImageFile(path + ": " + std::to_string(reader.Size()) +
                         " bytes; not a raw image file");
    }
    bytes = reader.Read(reader.Size());
  } catch (const InOutError& error) {
    throw BadImageFile(path + ": " + ReasonOf(error));
  }
  FaultCollector faults;
  const auto raw = boost::make_shared<RawBytesInput>(path, std::move(bytes));
  const srecord::input::pointer placed = PlaceInput(raw, placement, chipSize, faults);
  return LoadRecords(*placed, chipSize);
}

// A file in memory only, so that the library's writer never meets a full disk: the bytes
// reach the real file through the image files' own careful save.
class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("zelkor-image", MFD_CLOEXEC)) {
    if (fd_ < 0) ThrowLastFileError();
  }
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

  std::vector<std::uint8_t> Content() const {
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 65536> block{};
    for (off_t offset = 0;;) {
      const ssize_t got = ::pread(fd_, block.data(), block.size(), offset);
      if (got < 0) ThrowLastFileError();
      if (got == 0) return bytes;
      bytes.insert(bytes.end(), block.begin(), block.begin() + got);
      offset += got;
    }
  }

 private:
  int fd_;
};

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
    out->write_data(0, chip.data(), chip.size());
    if (format == ImageFormat::SRecord) out->write_execution_start_address(nullptr);
  }
  return memory.Content();
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::optional<ImageFormat> ImageFormatNamed(const std::string& name) {
  if (name == "raw") return ImageFormat::Raw;
  if (name == "ihex") return ImageFormat::IntelHex;
  if (name == "srec") return ImageFormat::SRecord;
  return std::nullopt;
}

ImageFormat ImageFormatOfPath(const std::string& path) {
  const std::string name = FileNameOf(path);
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return ImageFormat::Raw;
  const auto known = kFormatOfExtension.find(Lower(name.substr(dot)));
  return known == kFormatOfExtension.end() ? ImageFormat::Raw : known->second;
}

std::vector<std::uint8_t> LoadImage(const std::string& path, ImageFormat format,
                                    std::uint32_t chipSize, const ImagePlacement& placement) {
  if (format == ImageFormat::Raw) {
    return placement.Given() ? LoadPlacedRaw(path, chipSize, placement) : LoadRaw(path, chipSize);
  }
  return LoadWithLibrary(path, format, chipSize, placement);
}

void SaveImage(const std::string& path, ImageFormat format, std::span<const std::uint8_t> chip) {
  try {
    if (format == ImageFormat::Raw) {
      SaveImageFile(path, chip);
    } else {
      SaveImageFile(path, RecordsText(format, chip));
    }
  } catch (const InOutError& error) {
    throw BadImageFile(path + ": " + ReasonOf(error));
  }
}

}  // namespace zelkor
