// The ports a search tried, as zelkor-cli says them: a line for each on the terminal, their
// list in the verdict where no board answered, and their objects in the JSON.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli/words.h"
#include "line_protocol/board_link.h"
#include "port_access/search_ports.h"

namespace zelkor::cli {

struct AccessRow {
  PortBackend backend;
  const char* name;  // in the JSON; null where the port was not opened
  const char* words;
};

inline constexpr std::array<AccessRow, 4> kAccessRows{{
    {PortBackend::kNone, nullptr, Marked("not opened")},
    {PortBackend::kPpdev, "ppdev", Marked("ppdev")},
    {PortBackend::kDirectIo, "port_instructions", Marked("port instructions")},
    {PortBackend::kSimulated, "simulated", Marked("simulated")},
}};

constexpr bool EveryAccessItsRowInOrder() {
  for (std::size_t i = 0; i < kAccessRows.size(); ++i) {
    if (static_cast<std::size_t>(kAccessRows[i].backend) != i) return false;
  }
  return true;
}
static_assert(EveryAccessItsRowInOrder());

constexpr const AccessRow& AccessOf(PortBackend backend) {
  return kAccessRows[static_cast<std::size_t>(backend)];
}

// "0xDC00 (/dev/parport1)", or the base alone where the kernel lists no port there.
std::string PortName(const SearchedPort& port);

// One line for each port, in the search's order.
void PortLines(std::ostream& out, const std::vector<SearchedPort>& ports, const Words& words);

// "0x378, 0x278 and 0xDC00 (/dev/parport1)": the ports searched; the two standard bases where
// no search was made.
std::string PortsSearchedWords(const std::vector<SearchedPort>& ports, const Words& words);

}  // namespace zelkor::cli
