#include "image/serial_number.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace zelkor {

namespace {

constexpr unsigned kBitsPerByte = 8;

// A whole number in C notation, or nothing when the text holds anything else.
std::optional<std::uint64_t> Number(const std::string& text) {
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0') return std::nullopt;
  return value;
}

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
  return (std::uint64_t{1} << (bytes * kBitsPerByte)) - 1;
}

ParsedSerialField ParseSerialField(const std::string& text) {
  const std::vector<std::string> fields = Fields(text);
  const std::string form = "ADDR:START[:BYTES], not \"" + text + "\"";
  if (fields.size() < 2 || fields.size() > 3) return {std::nullopt, "--serial takes " + form};
  const auto address = Number(fields[0]);
  const auto start = Number(fields[1]);
  const auto bytes = fields.size() == 3 ? Number(fields[2]) : kSerialDefaultBytes;
  if (!address || !start || !bytes) return {std::nullopt, "--serial takes " + form};
  if (*bytes < 1 || *bytes > kSerialMaxBytes) {
    return {std::nullopt, "--serial: BYTES is 1 to 4, not " + fields[2]};
  }
  const auto width = static_cast<unsigned>(*bytes);
  if (*start > SerialLimit(width)) {
    return {std::nullopt, "--serial: " + fields[1] + " does not fit in " + std::to_string(width) +
                              (width == 1 ? " byte" : " bytes")};
  }
  if (*address > UINT32_MAX) return {std::nullopt, "--serial: the address is beyond any chip"};
  return {
      SerialField{static_cast<std::uint32_t>(*address), static_cast<std::uint32_t>(*start), width},
      {}};
}

bool SerialFitsChip(const SerialField& field, std::uint32_t chipSize) {
  return std::uint64_t{field.address} + field.bytes <= chipSize;
}

void WriteSerial(std::span<std::uint8_t> image, const SerialField& field, std::uint32_t value) {
  for (unsigned i = 0; i < field.bytes; ++i) {
    image[field.address + i] = static_cast<std::uint8_t>(value >> (i * kBitsPerByte));
  }
}

}  // namespace zelkor
