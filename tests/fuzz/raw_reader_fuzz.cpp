// The raw reader, on any bytes, for both chips: what it loads is the file itself.
#include <algorithm>

#include "fuzz_load.h"

namespace {

bool IsTheFile(std::span<const std::uint8_t> file, std::span<const std::uint8_t> chip) {
  return std::equal(file.begin(), file.end(), chip.begin(), chip.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return zelkor::fuzz::LoadForEveryChip(data, size, zelkor::ImageFormat::Raw, IsTheFile);
}
