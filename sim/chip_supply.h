// The chips a simulated production run puts into the socket one after the other: each new
// chip holds the same starting content (blank, or the --image) and the troubles given for
// every chip or for its number in the run alone.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "sim/eprom.h"

namespace zelkor::sim {

// Bytes of one chip that do not behave like the others, by chip address.
struct ChipTroubles {
  std::map<std::uint32_t, unsigned> weakBytes;       // short pulses each needs
  std::map<std::uint32_t, std::uint8_t> deadBytes;   // bits that never clear
  std::map<std::uint32_t, std::uint8_t> flakyBytes;  // bits that read at random

  bool Empty() const { return weakBytes.empty() && deadBytes.empty() && flakyBytes.empty(); }
  // The troubles of both, other's where both name a byte.
  void Add(const ChipTroubles& other);
};

class ChipSupply {
 public:
  ChipSupply(EpromType type, std::vector<std::uint8_t> content, ChipTroubles everyChip = {},
             std::map<int, ChipTroubles> chipsByNumber = {});

  // The chip with this number in the run, counted from 1. It keeps no record of its reads
  // and pulses, so that a long run's memory stays flat.
  std::unique_ptr<Eprom> Make(int chipNumber) const;

 private:
  EpromType type_;
  std::vector<std::uint8_t> content_;
  ChipTroubles everyChip_;
  std::map<int, ChipTroubles> chipsByNumber_;
};

}  // namespace zelkor::sim
