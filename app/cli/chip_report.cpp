#include "app/cli/chip_report.h"

#include <algorithm>
#include <cstdio>

#include "image/chip_checksums.h"

namespace zelkor::cli {

void PrintChecksums(std::ostream& out, std::span<const std::uint8_t> chip) {
  char text[64];
  std::snprintf(text, sizeof text, "CRC-32: 0x%08X\nSum: 0x%04X\n",
                static_cast<unsigned>(Crc32(chip)), static_cast<unsigned>(ByteSum(chip)));
  out << text;
}

void PrintMismatches(std::ostream& out, std::vector<Mismatch> mismatches) {
  std::sort(mismatches.begin(), mismatches.end(),
            [](const Mismatch& a, const Mismatch& b) { return a.address < b.address; });
  out << mismatches.size() << (mismatches.size() == 1 ? " byte differs" : " bytes differ");
  if (mismatches.size() > kMismatchesListed) out << "; the first " << kMismatchesListed;
  out << ":\n";
  const std::size_t listed = std::min(mismatches.size(), kMismatchesListed);
  for (std::size_t i = 0; i < listed; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "  0x%04X: expected 0x%02X, read 0x%02X\n",
                  static_cast<unsigned>(mismatches[i].address),
                  static_cast<unsigned>(mismatches[i].expected),
                  static_cast<unsigned>(mismatches[i].read));
    out << text;
  }
}

std::vector<Mismatch> Compare(std::span<const std::uint8_t> image,
                              std::span<const std::uint8_t> chip) {
  std::vector<Mismatch> found;
  for (std::size_t address = 0; address < std::min(image.size(), chip.size()); ++address) {
    if (image[address] != chip[address]) {
      found.push_back({static_cast<std::uint32_t>(address), image[address], chip[address]});
    }
  }
  return found;
}

}  // namespace zelkor::cli
