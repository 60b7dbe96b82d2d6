// Everything the program does to the programmer board: each line operation names the bits it
// changes in a shadow, then writes the whole shadow to its register.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "line_protocol/board_fault.h"
#include "line_protocol/board_link.h"
#include "line_protocol/chip_geometry.h"
#include "line_protocol/operation_feedback.h"

namespace zelkor {

// Data register bits.
inline constexpr std::uint8_t kD0VppSelect1 = 0x01;
inline constexpr std::uint8_t kD1OeDrive = 0x02;
inline constexpr std::uint8_t kD2VppSelect2 = 0x04;
inline constexpr std::uint8_t kD3A15 = 0x08;  // output enable of the 27C256
inline constexpr std::uint8_t kD4A14 = 0x10;
inline constexpr std::uint8_t kD5VccSelect1 = 0x20;
inline constexpr std::uint8_t kD6VccSelect2 = 0x40;
inline constexpr std::uint8_t kD7ChipEnable = 0x80;

// Control register bits; bits 4 to 7 are never set.
inline constexpr std::uint8_t kC0ChipType = 0x01;
inline constexpr std::uint8_t kC1CounterClock = 0x02;
inline constexpr std::uint8_t kC2ShiftClock = 0x04;
inline constexpr std::uint8_t kC3SerialLine = 0x08;

// Status register bits.
inline constexpr std::uint8_t kS3CounterFeedback = 0x08;
inline constexpr std::uint8_t kS4 = 0x10;
inline constexpr std::uint8_t kS5 = 0x20;
inline constexpr std::uint8_t kS6 = 0x40;
inline constexpr std::uint8_t kS7Inverted = 0x80;

// Voltage levels as the operations take them; 12 stands for 12.75 V.
inline constexpr std::uint8_t kVolts0 = 0;
inline constexpr std::uint8_t kVolts5 = 5;
inline constexpr std::uint8_t kVolts6 = 6;
inline constexpr std::uint8_t kVolts12 = 12;

inline constexpr int kSyncMaxSteps = 16384;
inline constexpr std::uint16_t kNormalPulseUnits = 400;
inline constexpr std::uint16_t kRapidPulseUnits = 20;

// What follows a search that found no board. The window powers the second port address down
// and keeps driving it; zelkor-cli drives nothing until a search finds the board.
enum class UnfoundBoard { Driven, LeftAlone };

class LineProtocol {
 public:
  // chipType is the main window's field, read each time an operation depends on it.
  LineProtocol(BoardLink& board, OperationFeedback& feedback, const Chip& chipType,
               UnfoundBoard unfound = UnfoundBoard::Driven)
      : board_(board), feedback_(feedback), chipType_(chipType), unfound_(unfound) {}

  // The board this protocol drives: the operations wait and pause through it as well.
  BoardLink& Board() { return board_; }

  void SetVcc(std::uint8_t level);
  void SetVpp(std::uint8_t level);
  void SetOeDrive(bool on);
  void SetA15(bool high);
  void SetA14(bool high);
  void SetCeLine(bool high);
  void SetChipOutputs(bool on);
  void ApplyChipTypeLine();
  void SetSerialLine(bool bit);
  void PulseShiftClock();

  std::uint8_t ReadDataByte();
  bool LoadDataLatch(std::uint8_t value);
  bool CounterStep();
  bool SyncCounter();
  bool VerifyByte(std::uint8_t expected);
  // The same access, keeping the byte read for a caller that names it.
  bool VerifyByte(std::uint8_t expected, std::uint8_t& read);
  // The pulse's width in nanoseconds on the link's wait clock; none where waits hold on none.
  std::optional<std::uint64_t> ProgramPulse(std::uint16_t width);
  void EnterSafeState();
  void PowerDown(bool loadLatch);
  // Each port of the link's search in turn, a port taken anew brought to the safe levels first.
  // A port where no board answered is let go as soon as the next one is had; the last one
  // searched takes the failed search's power-down, then goes too. Only the board's port stays.
  // The ports it tried are kept in the link.
  bool DetectProgrammer();

  // The first fault seen since the last ForgetFaults: an operation forgets them as it starts
  // and takes the one its own steps met, the safe state's latch load included.
  std::optional<BoardFault> FirstFault() const { return firstFault_; }
  void ForgetFaults() { firstFault_.reset(); }

  // False where an unfound board is left alone and no search has found it yet, or the last
  // search found none: the link's register numbers name no board then.
  bool MayDrive() const { return unfound_ == UnfoundBoard::Driven || found_; }

 private:
  void NoteFault(BoardFault fault);
  std::vector<std::uint16_t> SearchOrder() const;
  PortTaking TakeForSearch(std::uint16_t base);
  PortWay WayTo(std::uint16_t base) const;
  void LetGo(std::optional<std::uint16_t> base);
  void KeepOnly(std::uint16_t board, const std::vector<std::uint16_t>& order);

  BoardLink& board_;
  OperationFeedback& feedback_;
  const Chip& chipType_;
  UnfoundBoard unfound_;
  bool found_ = false;
  std::optional<BoardFault> firstFault_;
};

}  // namespace zelkor
