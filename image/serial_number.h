// A serial number written into each chip's image of a production run: little-endian, in 1 to
// 4 bytes at a chip address.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zelkor {

inline constexpr unsigned kSerialDefaultBytes = 2;
inline constexpr unsigned kSerialMaxBytes = 4;

struct SerialField {
  std::uint32_t address = 0;  // chip address of the lowest byte
  std::uint32_t start = 0;    // the first chip's number
  unsigned bytes = kSerialDefaultBytes;
};

// The largest number the field's bytes hold.
std::uint64_t SerialLimit(unsigned bytes);

// Why a text is no serial field; the front ends say it in their own words.
enum class SerialFieldError {
  None,
  NotAField,      // not ADDR:START[:BYTES] with numbers
  ByteCount,      // BYTES is not 1 to 4
  StartTooWide,   // START does not fit in BYTES
  AddressBeyond,  // ADDR lies beyond any chip
};

// "ADDR:START[:BYTES]", each number decimal or 0x hexadecimal (0x1234, 42); what is wrong
// when the text is not such a field or START does not fit in BYTES.
struct ParsedSerialField {
  std::optional<SerialField> field;
  SerialFieldError error = SerialFieldError::None;
  unsigned bytes = 0;  // ByteCount and StartTooWide: the BYTES given
};
ParsedSerialField ParseSerialField(const std::string& text);

// The field's bytes all lie inside a chip of chipSize bytes.
bool SerialFitsChip(const SerialField& field, std::uint32_t chipSize);

// The addresses of the field whose image bytes are not FF: data that the serial number would
// overwrite. The field must fit the image.
std::vector<std::uint32_t> SerialFieldOverData(std::span<const std::uint8_t> image,
                                               const SerialField& field);

// Writes value into image at the field's address, lowest byte first. The field must fit the
// image and the value its bytes.
void WriteSerial(std::span<std::uint8_t> image, const SerialField& field, std::uint32_t value);

}  // namespace zelkor
