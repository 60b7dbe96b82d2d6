// The parallel port's three register numbers and the shadows of the two output registers. These
// are program-wide: every board a process drives answers at the same numbers. The accesses
// themselves go through the board's link (line_protocol/board_link.h).
#pragma once

#include <cstdint>

namespace zelkor {

inline constexpr std::uint16_t kFirstPortBase = 0x378;
inline constexpr std::uint16_t kSecondPortBase = 0x278;
inline constexpr std::uint16_t kStatusOffset = 1;
inline constexpr std::uint16_t kControlOffset = 2;

extern std::uint16_t DataPort;
extern std::uint16_t StatusPort;
extern std::uint16_t ControlPort;
extern std::uint8_t DataShadow;
extern std::uint8_t ControlShadow;

// Sets the three port numbers together.
void SelectPortBase(std::uint16_t base);

}  // namespace zelkor
