// What every fuzz target checks: the bytes, given as an image file through the one door every
// image file takes, either load as exactly one chip or are refused with the project's own
// BadImageFile. Anything else (another exception, a crash, a hang, a leak, a huge
// allocation) is a fault libFuzzer reports and keeps the input of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "image_files/image_formats.h"
#include "image_files/memory_file.h"

namespace zelkor::fuzz {

inline constexpr std::uint32_t kChipSizes[] = {32768, 65536};

// The checks a loaded chip must pass beyond its size; none by default.
using ChipCheck = bool (*)(std::span<const std::uint8_t> file, std::span<const std::uint8_t> chip);

inline int LoadForEveryChip(const std::uint8_t* data, std::size_t size, ImageFormat format,
                            ChipCheck check = nullptr) {
  const std::span<const std::uint8_t> file(data, size);
  MemoryFile memory;
  memory.Fill(file);
  FileCalls files;
  for (const std::uint32_t chipSize : kChipSizes) {
    try {
      const auto chip = LoadImage(files, memory.Path(), format, chipSize);
      if (chip.size() != chipSize || (check && !check(file, chip))) std::abort();
    } catch (const BadImageFile&) {
      // A refusal is a fine outcome for any input.
    }
  }
  return 0;
}

}  // namespace zelkor::fuzz
