// A 27C256 or 27C512 in the board's 28-pin socket.
//
//            27C512      27C256
//   pin 1    A15         VPP
//   pin 20   /CE         /CE (/PGM)
//   pin 22   /OE-VPP     /OE
//   pin 27   A14         A14
//
// The chip drives the data bus only while it is powered, /CE is low and its output enable is
// active. A low pulse on /CE with VCC at 6 V, 12.75 V on the programming pin and the outputs
// off programs the byte on the bus: its cells take the charge of the pulse's width, and once a
// byte has had enough, its 0 bits clear. Bits only ever go from 1 to 0.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "line_protocol/chip_geometry.h"

namespace zelkor::sim {

inline constexpr double kLogicHigh = 5.0;
inline constexpr double kProgrammingVolts = 12.75;
// What a typical byte needs in all: one short pulse of the fast algorithm.
inline constexpr std::uint64_t kTypicalProgramUnits = 20;

// The levels on the socket's pins, in volts where a pin may carry a voltage.
struct SocketLines {
  std::uint16_t a0to14 = 0;
  double pin1 = 0;
  double pin22 = 0;
  bool ceHigh = false;
  double vcc = 0;
};

// A read of the chip's outputs or a programming pulse, with the levels the chip had then.
struct ChipEvent {
  enum class Kind { Read, Pulse };
  Kind kind;
  std::uint32_t address;
  std::uint8_t data;         // the byte read, or the byte on the bus during the pulse
  std::uint64_t widthUnits;  // pulses only
  double vcc;
  double vpp;  // on the chip's programming pin
};

// Flaky bits draw their value from this seed's sequence, so that every run of a test sees the
// same "random" reads.
inline constexpr std::uint32_t kFlakySeed = 18;

// A byte that does not program like the others.
struct CellTrouble {
  std::uint64_t unitsNeeded = kTypicalProgramUnits;  // weak: several short pulses' worth
  std::uint8_t stuckBits = 0;                        // dead: these bits never clear
};

enum class EpromType { C27C256, C27C512 };

constexpr std::uint32_t EpromBytes(EpromType type) {
  return type == EpromType::C27C512 ? 65536u : 32768u;
}

// The program's name for the same chip, and back.
constexpr Chip ChipOf(EpromType type) {
  return type == EpromType::C27C512 ? Chip::C27C512 : Chip::C27C256;
}
constexpr EpromType EpromTypeOf(Chip chip) {
  return Is27C512(chip) ? EpromType::C27C512 : EpromType::C27C256;
}

class Eprom {
 public:
  explicit Eprom(EpromType type);
  Eprom(EpromType type, std::vector<std::uint8_t> content);

  EpromType Type() const { return type_; }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(content_.size()); }
  const std::vector<std::uint8_t>& Content() const { return content_; }
  std::vector<std::uint8_t>& Content() { return content_; }

  // Weak bytes need a multiple of the typical programming time; dead bytes keep some bits.
  void SetWeakByte(std::uint32_t address, unsigned shortPulsesNeeded);
  void SetDeadByte(std::uint32_t address, std::uint8_t stuckBits);
  // The bits of mask in the byte at address read at random, each read anew: a marginal cell.
  void SetFlakyByte(std::uint32_t address, std::uint8_t mask);

  // The address the pins select: A0..A14, and A15 from pin 1 on a 27C512.
  std::uint32_t Address(const SocketLines& lines) const;
  // The byte on the data outputs, or nothing while they are off.
  std::optional<std::uint8_t> Output(const SocketLines& lines) const;
  // The board has taken the outputs onto its read-back path.
  void NoteRead(const SocketLines& lines);
  // Follows /CE for programming pulses; board time is in delay units.
  void Update(const SocketLines& lines, std::uint8_t bus, std::uint64_t boardTime);

  // Every read and pulse, while recording is on (a long run of the simulated program keeps
  // none, so that its memory stays flat).
  void RecordEvents(bool on) { recording_ = on; }
  const std::vector<ChipEvent>& Events() const { return events_; }
  std::vector<ChipEvent> Pulses() const;

 private:
  bool Powered(const SocketLines& lines) const { return lines.vcc >= 4.5; }
  double ProgrammingPinVolts(const SocketLines& lines) const;
  bool CanProgram(const SocketLines& lines) const;
  void Program(std::uint32_t address, std::uint8_t bus, std::uint64_t width);
  void Record(const ChipEvent& event);
  std::uint8_t Stored(std::uint32_t address) const;

  EpromType type_;
  std::vector<std::uint8_t> content_;
  std::vector<std::uint64_t> chargedUnits_;
  std::map<std::uint32_t, CellTrouble> trouble_;
  // Flaky bytes: the bits that read at random, and what they read at the latest read.
  std::map<std::uint32_t, std::uint8_t> flakyMasks_;
  std::map<std::uint32_t, std::uint8_t> flakyDrawn_;
  std::mt19937 flakyRandom_{kFlakySeed};
  bool pulseActive_ = false;
  std::uint64_t pulseStart_ = 0;
  bool recording_ = true;
  std::vector<ChipEvent> events_;
};

}  // namespace zelkor::sim
