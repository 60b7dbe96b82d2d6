// A raw image already in memory, handed to libsrecord as data records from address 0, so that
// a raw file can be placed with the same filters as a HEX or S-record file.
#pragma once

#include <srecord/input.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zelkor {

class RawBytesInput final : public srecord::input {
 public:
  RawBytesInput(std::string name, std::vector<std::uint8_t> bytes);

  bool read(srecord::record& record) override;
  std::string filename() const override { return name_; }
  const char* get_file_format_name() const override { return "raw binary"; }
  void disable_checksum_validation() override {}

 private:
  std::string name_;
  std::vector<std::uint8_t> bytes_;
  std::size_t next_ = 0;
};

}  // namespace zelkor
