/*
 * Answers a port search over a board at boardBase_. Standard bases are always taken as they were,
 * the board's own non-standard base is listed as one kernel card that can be held until let go,
 * and any other base is unavailable. SearchOnly narrows Order to the chosen base.
 */
#include "sim/simulated_ports.h"

#include "port_access/port_registers.h"

namespace zelkor::sim {

namespace {

constexpr int kCardNumber = 0;
constexpr const char* kCardDevice = "/dev/parport0";

}  // namespace

SimulatedPorts::SimulatedPorts(std::uint16_t boardBase) : boardBase_(boardBase) {}

bool SimulatedPorts::OnACard() const {
  return !IsStandardBase(boardBase_);
}

std::vector<KernelPort> SimulatedPorts::Listed() const {
  if (!OnACard()) return {};
  return {KernelPort{kCardNumber, boardBase_}};
}

std::optional<std::uint16_t> SimulatedPorts::TakenAtStart() const {
  // A chosen base wins over the board's, so a chosen non-standard base is left to the search.
  const std::uint16_t base = chosen_.value_or(boardBase_);
  if (!IsStandardBase(base)) return std::nullopt;
  return base;
}

std::vector<std::uint16_t> SimulatedPorts::Order() const {
  if (chosen_) return {*chosen_};
  std::vector<std::uint16_t> order(kStandardBases.begin(), kStandardBases.end());
  if (OnACard()) order.push_back(boardBase_);
  return order;
}

PortTaking SimulatedPorts::Take(std::uint16_t base) {
  // For a board at non-standard base B, a first Take(B) gives kTakenAnew, a second gives kAsItWas,
  // and after LetGo(B) it gives kTakenAnew again.
  if (IsStandardBase(base)) return PortTaking::kAsItWas;
  if (base != boardBase_) return PortTaking::kUnavailable;
  if (cardHeld_) return PortTaking::kAsItWas;
  cardHeld_ = true;
  return PortTaking::kTakenAnew;
}

void SimulatedPorts::LetGo(std::uint16_t base) {
  if (base == boardBase_ && OnACard()) cardHeld_ = false;
}

PortWay SimulatedPorts::WayTo(std::uint16_t base) const {
  if (OnACard() && base == boardBase_) return {kCardDevice, PortBackend::kSimulated};
  return {{}, PortBackend::kSimulated};
}

}  // namespace zelkor::sim
