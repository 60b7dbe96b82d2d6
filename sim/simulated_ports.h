// The simulated board's port space as a search sees it: the two standard bases, always there,
// and a board at any other base listed as the kernel lists a port on a card, parport0, taken
// only while a search wants it. Or, where one port was chosen, that port alone.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "port_access/ppdev_port.h"
#include "port_access/search_ports.h"

namespace zelkor::sim {

class SimulatedPorts final : public SearchPorts {
 public:
  explicit SimulatedPorts(std::uint16_t boardBase);

  // The ports a kernel would list here: the board's, where it is not at a standard base.
  std::vector<KernelPort> Listed() const;
  // Whether the board's port is one the program takes only as its search does.
  bool OnACard() const;
  // The port the program takes at its start, as it takes a real one there: the chosen one, or
  // else the board's, at a standard base; none where the search takes it.
  std::optional<std::uint16_t> TakenAtStart() const;
  // The search is made at base alone from here on.
  void SearchOnly(std::uint16_t base) { chosen_ = base; }

  std::vector<std::uint16_t> Order() const override;
  PortTaking Take(std::uint16_t base) override;
  void LetGo(std::uint16_t base) override;
  PortWay WayTo(std::uint16_t base) const override;

 private:
  std::uint16_t boardBase_;
  std::optional<std::uint16_t> chosen_;
  bool cardHeld_ = false;
};

}  // namespace zelkor::sim
