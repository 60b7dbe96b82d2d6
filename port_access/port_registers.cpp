/*
 * Holds the chosen port's three register numbers as globals; SelectPortBase sets all three
 * together from one base.
 */
#include "port_access/port_registers.h"

namespace zelkor {

std::uint16_t DataPort = 0;
std::uint16_t StatusPort = 0;
std::uint16_t ControlPort = 0;
std::uint8_t DataShadow = 0;
std::uint8_t ControlShadow = 0;

void SelectPortBase(std::uint16_t base) {
  DataPort = base;
  StatusPort = base + kStatusOffset;
  ControlPort = base + kControlOffset;
}

}  // namespace zelkor
