/*
 * Simulates an EPROM from the levels on its socket. Output gives a byte when the chip is powered
 * and enabled, and NoteRead redraws flaky bits and records the read. Update times programming
 * pulses in board units and hands each finished one to Program, which clears bits once a cell has
 * taken enough charge.
 */
#include "sim/eprom.h"

#include <utility>

namespace zelkor::sim {

namespace {

bool High(double volts) {
  return volts > kLogicHigh / 2;
}

// The programming supply is 6 V; 5 V reads but does not program.
constexpr double kProgrammingSupplyMin = 5.75;

}  // namespace

Eprom::Eprom(EpromType type) : Eprom(type, {}) {}

Eprom::Eprom(EpromType type, std::vector<std::uint8_t> content)
    : type_(type), content_(std::move(content)), chargedUnits_(EpromBytes(type), 0) {
  // Short or empty content is padded with erased 0xFF bytes, and longer content is cut to the
  // chip's size.
  content_.resize(EpromBytes(type), 0xFF);
}

void Eprom::SetWeakByte(std::uint32_t address, unsigned shortPulsesNeeded) {
  // Addresses wrap to the chip's size; a cell needing 3 short pulses needs three times
  // kTypicalProgramUnits of charge.
  trouble_[address % Size()].unitsNeeded = kTypicalProgramUnits * shortPulsesNeeded;
}

void Eprom::SetDeadByte(std::uint32_t address, std::uint8_t stuckBits) {
  trouble_[address % Size()].stuckBits = stuckBits;
}

void Eprom::SetFlakyByte(std::uint32_t address, std::uint8_t mask) {
  flakyMasks_[address % Size()] = mask;
  // Drawn already, so that the first read of the byte is as random as every later one.
  flakyDrawn_[address % Size()] = static_cast<std::uint8_t>(flakyRandom_());
}

std::uint8_t Eprom::Stored(std::uint32_t address) const {
  const auto flaky = flakyMasks_.find(address);
  if (flaky == flakyMasks_.end()) return content_[address];
  const std::uint8_t mask = flaky->second;
  // Masked bits come from the last draw: content 0xA0, mask 0x01 and draw 0x37 read as 0xA1.
  return static_cast<std::uint8_t>((content_[address] & ~mask) | (flakyDrawn_.at(address) & mask));
}

std::uint32_t Eprom::Address(const SocketLines& lines) const {
  std::uint32_t address = lines.a0to14 & 0x7FFF;
  // Fifteen address lines serve every type; only on the 27C512 does pin 1 supply A15.
  if (type_ == EpromType::C27C512 && High(lines.pin1)) address |= 0x8000;
  return address;
}

double Eprom::ProgrammingPinVolts(const SocketLines& lines) const {
  return type_ == EpromType::C27C512 ? lines.pin22 : lines.pin1;
}

bool Eprom::CanProgram(const SocketLines& lines) const {
  const bool vppApplied = ProgrammingPinVolts(lines) > kProgrammingVolts - 0.5;
  // The 27C512's output enable is its programming pin, so its outputs are off by then.
  const bool outputsOff = type_ == EpromType::C27C512 || High(lines.pin22);
  return lines.vcc >= kProgrammingSupplyMin && vppApplied && outputsOff;
}

std::optional<std::uint8_t> Eprom::Output(const SocketLines& lines) const {
  // Outputs drive only with power and with chip enable and pin 22 both low.
  if (!Powered(lines) || lines.ceHigh || High(lines.pin22)) return std::nullopt;
  return Stored(Address(lines));
}

void Eprom::NoteRead(const SocketLines& lines) {
  // The random bits are drawn anew before the byte is output, so each read of a flaky byte may
  // differ.
  if (const auto flaky = flakyDrawn_.find(Address(lines)); flaky != flakyDrawn_.end()) {
    flaky->second = static_cast<std::uint8_t>(flakyRandom_());
  }
  if (const auto byte = Output(lines)) {
    Record(
        {ChipEvent::Kind::Read, Address(lines), *byte, 0, lines.vcc, ProgrammingPinVolts(lines)});
  }
}

void Eprom::Update(const SocketLines& lines, std::uint8_t bus, std::uint64_t boardTime) {
  const bool ceLow = !lines.ceHigh;
  const bool programming = CanProgram(lines);
  // A pulse starts when chip enable goes low while programming conditions hold, and it ends when
  // either lapses. A pulse from 100 to 160 units is 60 wide; it takes the address and bus present
  // at its end.
  if (!pulseActive_ && ceLow && programming) {
    pulseActive_ = true;
    pulseStart_ = boardTime;
  } else if (pulseActive_ && (!ceLow || !programming)) {
    pulseActive_ = false;
    const std::uint32_t address = Address(lines);
    const std::uint64_t width = boardTime - pulseStart_;
    Record({ChipEvent::Kind::Pulse, address, bus, width, lines.vcc, ProgrammingPinVolts(lines)});
    Program(address, bus, width);
  }
}

void Eprom::Program(std::uint32_t address, std::uint8_t bus, std::uint64_t width) {
  chargedUnits_[address] += width;
  CellTrouble cell;
  if (const auto found = trouble_.find(address); found != trouble_.end()) cell = found->second;
  // Charge adds up over pulses, so a weak byte programs only once their sum reaches its need; a
  // zero-width pulse never programs.
  if (width == 0 || chargedUnits_[address] < cell.unitsNeeded) return;
  // Programming can only clear bits; an erased cell is all ones.
  content_[address] &= static_cast<std::uint8_t>(bus | cell.stuckBits);
}

void Eprom::Record(const ChipEvent& event) {
  if (recording_) events_.push_back(event);
}

std::vector<ChipEvent> Eprom::Pulses() const {
  std::vector<ChipEvent> pulses;
  for (const ChipEvent& e : events_) {
    if (e.kind == ChipEvent::Kind::Pulse) pulses.push_back(e);
  }
  return pulses;
}

}  // namespace zelkor::sim
