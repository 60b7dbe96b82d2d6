/*
 * Makes each chip of a run from the shared content, merging the run-wide troubles with those given
 * for its number before applying them to the new Eprom.
 */
#include "sim/chip_supply.h"

#include <utility>

namespace zelkor::sim {

void ChipTroubles::Add(const ChipTroubles& other) {
  // Assignment lets other's entry win for the same address: a weak byte at 3 pulses here and 5 in
  // other ends at 5.
  for (const auto& [address, pulses] : other.weakBytes) weakBytes[address] = pulses;
  for (const auto& [address, bits] : other.deadBytes) deadBytes[address] = bits;
  for (const auto& [address, mask] : other.flakyBytes) flakyBytes[address] = mask;
}

ChipSupply::ChipSupply(EpromType type, std::vector<std::uint8_t> content, ChipTroubles everyChip,
                       std::map<int, ChipTroubles> chipsByNumber)
    : type_(type),
      content_(std::move(content)),
      everyChip_(std::move(everyChip)),
      chipsByNumber_(std::move(chipsByNumber)) {}

std::unique_ptr<Eprom> ChipSupply::Make(int chipNumber) const {
  auto chip = std::make_unique<Eprom>(type_, content_);
  chip->RecordEvents(false);
  // A copy, so everyChip_ stays the same for the chips made after this one.
  ChipTroubles troubles = everyChip_;
  if (const auto own = chipsByNumber_.find(chipNumber); own != chipsByNumber_.end()) {
    troubles.Add(own->second);
  }
  for (const auto& [address, pulses] : troubles.weakBytes) chip->SetWeakByte(address, pulses);
  for (const auto& [address, bits] : troubles.deadBytes) chip->SetDeadByte(address, bits);
  for (const auto& [address, mask] : troubles.flakyBytes) chip->SetFlakyByte(address, mask);
  return chip;
}

}  // namespace zelkor::sim
