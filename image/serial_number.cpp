/*
 * Parses the ADDR:START[:BYTES] text of a serial field, checks the field against the chip and the
 * image, and writes a chip's number into the image lowest byte first. The image functions index
 * with the field's address and bytes as they stand, so they rely on the field fitting the image,
 * as the header requires.
 */
#include "image/serial_number.h"

#include <vector>

#include "image/number_text.h"

namespace zelkor {

namespace {

constexpr unsigned kBitsPerByte = 8;

// Splits at every colon and keeps empty pieces: "1::2" gives three fields, the middle one empty,
// which no number parses.
std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1) {
    fields.push_back(text.substr(start, colon - start));
  }
  fields.push_back(text.substr(start));
  return fields;
}

}  // namespace

std::uint64_t SerialLimit(unsigned bytes) {
  // For 2 bytes, (1 << 16) - 1 = 65535.
  return (std::uint64_t{1} << (bytes * kBitsPerByte)) - 1;
}

ParsedSerialField ParseSerialField(const std::string& text) {
  const std::vector<std::string> fields = Fields(text);
  if (fields.size() < 2 || fields.size() > 3) return {std::nullopt, SerialFieldError::NotAField};
  const auto address = ParseUnsignedNumber(fields[0]);
  const auto start = ParseUnsignedNumber(fields[1]);
  const auto bytes = fields.size() == 3 ? ParseUnsignedNumber(fields[2]) : kSerialDefaultBytes;
  if (!address || !start || !bytes) return {std::nullopt, SerialFieldError::NotAField};
  // The width is checked before START, since SerialLimit needs a width of 1 to 4.
  if (*bytes < 1 || *bytes > kSerialMaxBytes) {
    return {std::nullopt, SerialFieldError::ByteCount, static_cast<unsigned>(*bytes)};
  }
  const auto width = static_cast<unsigned>(*bytes);
  // For example "0x10:70000:2" fails here with bytes 2, as 70000 exceeds 65535.
  if (*start > SerialLimit(width)) return {std::nullopt, SerialFieldError::StartTooWide, width};
  if (*address > UINT32_MAX) return {std::nullopt, SerialFieldError::AddressBeyond};
  return {
      SerialField{static_cast<std::uint32_t>(*address), static_cast<std::uint32_t>(*start), width}};
}

bool SerialFitsChip(const SerialField& field, std::uint32_t chipSize) {
  // Summed in 64 bits, so an address near UINT32_MAX plus its bytes cannot wrap to a small number.
  return std::uint64_t{field.address} + field.bytes <= chipSize;
}

std::vector<std::uint32_t> SerialFieldOverData(std::span<const std::uint8_t> image,
                                               const SerialField& field) {
  constexpr std::uint8_t kErased = 0xFF;
  std::vector<std::uint32_t> data;
  for (std::uint32_t a = field.address; a < field.address + field.bytes; ++a) {
    if (image[a] != kErased) data.push_back(a);
  }
  return data;
}

void WriteSerial(std::span<std::uint8_t> image, const SerialField& field, std::uint32_t value) {
  for (unsigned i = 0; i < field.bytes; ++i) {
    // Value 0x1234 in 2 bytes puts 0x34 at the address and 0x12 after it.
    image[field.address + i] = static_cast<std::uint8_t>(value >> (i * kBitsPerByte));
  }
}

}  // namespace zelkor
