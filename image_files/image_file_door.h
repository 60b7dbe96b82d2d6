// The one way in for every image file a command loads: the file is opened once, checked for
// what it is and read whole through that one descriptor. Nothing later opens it by name, so
// a file replaced in the meantime, a pipe or a device never reaches a reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_files/file_calls.h"

namespace zelkor {

// Room for any honest image of a 64 KiB chip: the whole chip as Intel HEX is under 200 KB,
// as S-record with 32-bit addresses under 250 KB.
inline constexpr std::uint64_t kImageFileLimit = std::uint64_t{1} << 20;

// The bytes of the plain file at path, or of the plain file a symbolic link there names.
// Throws BadImageFile for a file that cannot be opened or read, is no plain file (its kind
// given) or is larger than kImageFileLimit.
std::vector<std::uint8_t> ReadImageFile(FileCalls& calls, const std::string& path);

}  // namespace zelkor
