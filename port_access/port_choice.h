// The one port a user names: the kernel's device for it (/dev/parport1, or parport1 for short)
// or its base address (0x378, 0xdc00).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "port_access/ppdev_port.h"

namespace zelkor {

struct PortChoice {
  std::optional<int> number;  // parportN
  std::uint16_t base = 0;     // where no number was given

  bool operator==(const PortChoice&) const = default;
};

// None where the text names no port in any of the three forms; a base must be written in
// hexadecimal with its 0x, as the kernel and the board's papers write it.
std::optional<PortChoice> ParsePortChoice(std::string_view text);

// The base of the port the choice names among the ports the kernel lists; a standard base
// (0x378, 0x278) is there even where the kernel lists no port at it, as the processor's port
// instructions may reach it. None where it names no port there.
std::optional<std::uint16_t> ChosenBase(const PortChoice& choice,
                                        const std::vector<KernelPort>& listed);

}  // namespace zelkor
