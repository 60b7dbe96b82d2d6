// What the operations and the line protocol tell the operator, as values: each front end says
// them in its own words. The window's words are fixed by its operators' habits; a front end
// decides nothing by its words, only by these values and the operation's result.
#pragma once

#include <cstdint>

#include "line_protocol/pass_progress.h"

namespace zelkor {

// A message the operator reads and closes.
enum class MessageKind {
  NoBoard,               // no board answered the search at either port address
  LatchFault,            // the data latch did not read back the byte loaded into it
  CountError,            // the address counter did not come round at the end of a pass
  NotBlank,              // the blank check met a byte other than FF
  Blank,                 // the blank check read FF throughout
  BytesRead,             // count: the bytes other than FF the read put into the buffer
  NotProgrammable,       // a byte resisted every pulse of RAPID's phase 2
  WrittenWithoutErrors,  // the verify pass found every byte as written
  Mismatches,            // count: the bytes the verify pass found different
  EmptySocketWarning,    // the self test wants nothing in the socket
  VoltageLevel,          // rail and volts: the level now held for the operator to measure
  DelayTest,             // the delay test's square wave starts once this is closed
  DelayTestDone,
};
// Kinds are numbered from 0 without gaps: a new kind goes last and moves the count with it.
inline constexpr int kMessageKinds = static_cast<int>(MessageKind::DelayTestDone) + 1;

enum class SupplyRail { Vcc, Vpp };

struct OperatorMessage {
  MessageKind kind;
  int count = 0;                      // BytesRead, Mismatches
  SupplyRail rail = SupplyRail::Vcc;  // VoltageLevel
  std::uint8_t volts = 0;             // VoltageLevel, as the line protocol takes it: 12 is 12.75 V

  bool operator==(const OperatorMessage&) const = default;
};

inline OperatorMessage VoltageMessage(SupplyRail rail, std::uint8_t volts) {
  return {MessageKind::VoltageLevel, 0, rail, volts};
}

// What the status line says: a stage of an operation, or how far a scan pass has come.
enum class StatusKind {
  Initialising,
  BlankChecking,  // the write's silent blank check, which shows no addresses
  CounterTest,
  LatchTest,
  VoltageCheck,
  DelayTest,
  PassAddress,  // pass and address
};
inline constexpr int kStatusKinds = static_cast<int>(StatusKind::PassAddress) + 1;

struct StatusReport {
  StatusKind kind;
  Pass pass = Pass::Read;
  std::uint16_t address = 0;  // the bytes the pass has handled so far

  bool operator==(const StatusReport&) const = default;
};

inline StatusReport PassAddressReport(Pass pass, std::uint16_t address) {
  return {StatusKind::PassAddress, pass, address};
}

// A question the operator answers with yes, no or cancel.
enum class Question {
  OverwriteNotBlank,  // the chip is not blank: write over it all the same?
};
inline constexpr int kQuestions = static_cast<int>(Question::OverwriteNotBlank) + 1;

// What the image buffer now holds, as far as the operations changed it.
enum class BufferEvent {
  ReadFromChip,   // the whole chip was read into it
  WrittenToChip,  // it was written to the chip and the verify pass has run
};

}  // namespace zelkor
