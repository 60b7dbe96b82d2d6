// The Intel HEX reader, on any bytes, for both chips.
#include "fuzz_load.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return zelkor::fuzz::LoadForEveryChip(data, size, zelkor::ImageFormat::IntelHex);
}
