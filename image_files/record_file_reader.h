// Intel HEX and Motorola S-record files, read by libsrecord from the bytes the file held when
// it was opened: never from the disk, so the library sees exactly the text that was checked.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image_files/image_formats.h"

namespace zelkor {

// The chip's chipSize bytes as text, the whole of a HEX or S-record file, gives them, placed
// as placement says; bytes it leaves out are the placement's fill, 0xFF by default. A raw
// file's text is its bytes from file address 0. Throws BadImageFile naming fileName and the
// line at fault.
std::vector<std::uint8_t> ReadRecordFile(std::span<const std::uint8_t> text,
                                         const std::string& fileName, ImageFormat format,
                                         std::uint32_t chipSize,
                                         const ImagePlacement& placement = {});

}  // namespace zelkor
