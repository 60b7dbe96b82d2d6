// A parallel port's three register numbers, all taken from its base: the data register at the
// base, the status register after it and the control register after that.
#pragma once

#include <array>
#include <cstdint>

namespace zelkor {

inline constexpr std::uint16_t kFirstPortBase = 0x378;
inline constexpr std::uint16_t kSecondPortBase = 0x278;
// The two bases of a parallel port on a PC's own board: the only ones the processor's port
// instructions may reach, since nothing tells the program what else sits at an address the
// kernel did not register.
inline constexpr std::array<std::uint16_t, 2> kStandardBases{kFirstPortBase, kSecondPortBase};

constexpr bool IsStandardBase(std::uint16_t base) {
  return base == kFirstPortBase || base == kSecondPortBase;
}
inline constexpr std::uint16_t kStatusOffset = 1;
inline constexpr std::uint16_t kControlOffset = 2;

struct PortRegisters {
  std::uint16_t data = 0;
  std::uint16_t status = 0;
  std::uint16_t control = 0;

  bool operator==(const PortRegisters&) const = default;
};

constexpr PortRegisters RegistersAt(std::uint16_t base) {
  return {base, static_cast<std::uint16_t>(base + kStatusOffset),
          static_cast<std::uint16_t>(base + kControlOffset)};
}

}  // namespace zelkor
