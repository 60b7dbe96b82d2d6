// The programmer board on the parallel port: the wiring between the port's registers, the
// address counter, the data latch, the read-back selector, the two voltage switches and the
// chip socket. It answers at one base address; every other port address floats.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "port_access/port.h"
#include "sim/address_counter.h"
#include "sim/board_clock.h"
#include "sim/eprom.h"
#include "sim/readback_selector.h"
#include "sim/shift_latch.h"

namespace zelkor::sim {

// What the decoded supply and programming voltage switches put out; Short is the code with
// both select bits set, which the board must never receive.
enum class Supply { Off, Volts5, Volts6, Short };
enum class Programming { Off, Volts5, Volts12_75, Short };

struct BoardFaults {
  bool absent = false;  // nothing answers at the base address
  CounterFault counter = CounterFault::None;
  // One bit per output pin, so that any number of pins may be stuck at once.
  std::uint8_t latchStuckLow = 0;  // latch outputs Q0..Q7
  std::uint8_t latchStuckHigh = 0;
  bool latchSagsAtFF = false;         // the latch fails only when all eight outputs are high
  std::uint8_t readbackStuckLow = 0;  // selector outputs Y0..Y3 (Y0 reaches S7)
  std::uint8_t readbackStuckHigh = 0;
};

class ProgrammerBoard final : public Port {
 public:
  explicit ProgrammerBoard(std::uint16_t base = 0x378, std::uint32_t counterPowerOn = 0,
                           BoardFaults faults = {});
  ProgrammerBoard(const ProgrammerBoard&) = delete;
  ProgrammerBoard& operator=(const ProgrammerBoard&) = delete;

  void Out(std::uint16_t port, std::uint8_t value) override;
  std::uint8_t In(std::uint16_t port) override;

  // The board's own time, counted from the waits the program's link tells it of.
  CountedBoardClock& OwnClock() { return ownClock_; }
  // The time the chip and a trace go by: the board's own, unless another clock stands in.
  const BoardClock& Clock() const { return *clock_; }
  void KeepTimeBy(const BoardClock& clock) { clock_ = &clock; }

  void InsertChip(std::unique_ptr<Eprom> chip);
  std::unique_ptr<Eprom> RemoveChip();
  Eprom* Chip() { return chip_.get(); }

  // Observable state for tests and the trace.
  std::uint16_t Base() const { return base_; }
  std::uint8_t DataRegister() const { return data_; }
  std::uint8_t ControlRegister() const { return control_; }
  Supply SupplyVoltage() const;
  Programming ProgrammingVoltage() const;
  bool ShortSeen() const { return shortSeen_; }
  bool ChipTypeLine512() const { return control_ & 0x01; }
  const AddressCounter& Counter() const { return counter_; }
  const ShiftLatch& Latch() const { return latch_; }
  // The latch as it appears on the data bus, and the bus itself.
  std::uint8_t LatchOnBus() const;
  std::uint8_t DataBus() const;
  SocketLines Socket() const;

 private:
  void Update();
  std::uint8_t Status() const;

  std::uint16_t base_;
  BoardFaults faults_;
  CountedBoardClock ownClock_;
  const BoardClock* clock_ = &ownClock_;
  std::uint8_t data_ = 0;
  std::uint8_t control_ = 0;
  bool shortSeen_ = false;
  AddressCounter counter_;
  ShiftLatch latch_;
  ReadbackSelector selector_;
  std::unique_ptr<Eprom> chip_;
};

}  // namespace zelkor::sim
