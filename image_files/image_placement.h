// Where a file's bytes land in the chip: the address offset srecord's tools apply, one lane of
// a wider bus (the even or odd chip of a 16-bit ROM pair), and the value of the bytes the file
// leaves out. Each step is one of libsrecord's own filters around the file's input.
#pragma once

#include <srecord/input.h>
#include <srecord/quit.h>

#include <cstdint>
#include <optional>
#include <string>

namespace zelkor {

class LibraryFaults;

// Every count-th byte of the file, starting with the one at index.
struct ImageLane {
  unsigned index = 0;
  unsigned count = 1;
};

struct ImagePlacement {
  std::int64_t offset = 0;           // added to every file address; may be negative
  std::optional<ImageLane> lane;     // taken after the offset, as srec_cat's -split
  std::optional<std::uint8_t> fill;  // bytes the file leaves out; FF when not given

  // Any choice given: a raw file is then data at file address 0 of any length, not a copy of
  // the chip that must match its size.
  bool Given() const { return offset != 0 || lane || fill; }
  std::uint8_t FillByte() const;
};

// "K/M" with M 2 or 4 and K below M; nothing otherwise.
std::optional<ImageLane> ParseLane(const std::string& text);

// The offset, in place of the placement's, that moves data now at chip addresses
// lowest..highest into the chip: by whole chips where that is enough, as a system's address
// decoder sees a chip that answers at a multiple of its size; else so that the lowest byte
// lands at the chip's first. Nothing where the data spans more than the chip.
std::optional<std::int64_t> FittingOffset(std::uint64_t lowest, std::uint64_t highest,
                                          std::uint32_t chipSize, const ImagePlacement& placement);

// The file's records placed as the placement says, with the chip's bytes the file leaves
// out filled in. Records that land before address 0 are refused through faults with their
// range; data beyond the chip with the whole span of it and the offset that would fit the
// file, read to its end for both. Every filter reports to faults.
srecord::input::pointer PlaceInput(const srecord::input::pointer& file,
                                   const ImagePlacement& placement, std::uint32_t chipSize,
                                   LibraryFaults& faults);

}  // namespace zelkor
