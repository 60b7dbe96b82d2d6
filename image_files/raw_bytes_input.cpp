/*
 * Hands the raw image to libsrecord as consecutive data records of at most 128 bytes, with
 * addresses counting from 0.
 */
#include "image_files/raw_bytes_input.h"

#include <srecord/record.h>

#include <algorithm>
#include <utility>

namespace zelkor {

namespace {

// Bytes per record: well under the library's limit for one record.
constexpr std::size_t kRecordBytes = 128;

}  // namespace

RawBytesInput::RawBytesInput(std::string name, std::vector<std::uint8_t> bytes)
    : name_(std::move(name)), bytes_(std::move(bytes)) {}

bool RawBytesInput::read(srecord::record& record) {
  if (next_ >= bytes_.size()) return false;
  // The last record holds what is left: 300 bytes give records of 128, 128 and 44 bytes at
  // addresses 0, 128 and 256.
  const std::size_t length = std::min(kRecordBytes, bytes_.size() - next_);
  record =
      srecord::record(srecord::record::type_data, static_cast<srecord::record::address_t>(next_),
                      bytes_.data() + next_, length);
  next_ += length;
  return true;
}

}  // namespace zelkor
