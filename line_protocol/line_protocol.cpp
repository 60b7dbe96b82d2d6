#include "line_protocol/line_protocol.h"

#include <array>

#include "line_protocol/port_settling.h"
#include "port_access/port_registers.h"

namespace zelkor {

namespace {

void SetBits(std::uint8_t& shadow, std::uint8_t mask, bool on) {
  shadow =
      on ? static_cast<std::uint8_t>(shadow | mask) : static_cast<std::uint8_t>(shadow & ~mask);
}

// The two-bit voltage codes: the first select bit alone is 0 V, neither is 5 V, the second
// alone is the raised level. Any other level leaves both bits as they are.
void ApplyVoltageCode(std::uint8_t& shadow, std::uint8_t level, std::uint8_t raisedLevel,
                      std::uint8_t firstBit, std::uint8_t secondBit) {
  if (level == kVolts0) {
    SetBits(shadow, firstBit, true);
    SetBits(shadow, secondBit, false);
  } else if (level == kVolts5) {
    SetBits(shadow, firstBit | secondBit, false);
  } else if (level == raisedLevel) {
    SetBits(shadow, firstBit, false);
    SetBits(shadow, secondBit, true);
  }
}

// Read-back: which result bit each status bit carries in the first half (serial line 0)
// and in the second half (serial line 1).
struct ReadBackBits {
  std::uint8_t fromS7;
  std::uint8_t fromS4;
  std::uint8_t fromS5;
  std::uint8_t fromS6;
};
constexpr ReadBackBits kFirstHalf{0x02, 0x10, 0x08, 0x40};
constexpr ReadBackBits kSecondHalf{0x01, 0x04, 0x20, 0x80};

std::uint8_t DecodeHalf(std::uint8_t status, const ReadBackBits& bits) {
  std::uint8_t result = 0;
  if (!(status & kS7Inverted)) result |= bits.fromS7;
  if (status & kS4) result |= bits.fromS4;
  if (status & kS5) result |= bits.fromS5;
  if (status & kS6) result |= bits.fromS6;
  return result;
}

// The order in which the bits of a byte enter the latch; the ninth clock pushes the last one
// through the latch's output register.
constexpr std::array<int, 8> kLatchBitOrder{2, 1, 0, 7, 6, 5, 3, 4};

}  // namespace

void LineProtocol::SetVcc(std::uint8_t level) {
  ApplyVoltageCode(board_.DataShadow(), level, kVolts6, kD5VccSelect1, kD6VccSelect2);
  board_.OutData();
  board_.WaitUnits(kSupplySettleUnits);
}

void LineProtocol::SetVpp(std::uint8_t level) {
  ApplyVoltageCode(board_.DataShadow(), level, kVolts12, kD0VppSelect1, kD2VppSelect2);
  board_.WriteData();
}

void LineProtocol::SetOeDrive(bool on) {
  SetBits(board_.DataShadow(), kD1OeDrive, on);
  board_.WriteData();
}

void LineProtocol::SetA15(bool high) {
  SetBits(board_.DataShadow(), kD3A15, high);
  board_.WriteData();
}

void LineProtocol::SetA14(bool high) {
  SetBits(board_.DataShadow(), kD4A14, high);
  board_.WriteData();
}

void LineProtocol::SetCeLine(bool high) {
  SetBits(board_.DataShadow(), kD7ChipEnable, high);
  board_.WriteData();
}

void LineProtocol::SetChipOutputs(bool on) {
  if (Is27C512(chipType_)) {
    // The 27C512's output enable shares its pin with VPP: the 0 V code turns it on.
    SetBits(board_.DataShadow(), kD0VppSelect1 | kD1OeDrive, on);
    SetBits(board_.DataShadow(), kD2VppSelect2, false);
  } else {
    SetBits(board_.DataShadow(), kD1OeDrive, on);
    SetBits(board_.DataShadow(), kD3A15, !on);
  }
  board_.WriteData();
}

void LineProtocol::ApplyChipTypeLine() {
  SetBits(board_.ControlShadow(), kC0ChipType, Is27C512(chipType_));
  board_.WriteControl();
}

void LineProtocol::SetSerialLine(bool bit) {
  SetBits(board_.ControlShadow(), kC3SerialLine, !bit);
  board_.WriteControl();
}

void LineProtocol::PulseShiftClock() {
  SetBits(board_.ControlShadow(), kC2ShiftClock, false);
  board_.WriteControl();
  SetBits(board_.ControlShadow(), kC2ShiftClock, true);
  board_.WriteControl();
}

std::uint8_t LineProtocol::ReadDataByte() {
  SetSerialLine(false);
  const std::uint8_t first = board_.ReadStatus();
  SetSerialLine(true);
  const std::uint8_t second = board_.ReadStatus();
  return DecodeHalf(first, kFirstHalf) | DecodeHalf(second, kSecondHalf);
}

bool LineProtocol::LoadDataLatch(std::uint8_t value) {
  for (int bit : kLatchBitOrder) {
    SetSerialLine((value >> bit) & 1);
    PulseShiftClock();
  }
  PulseShiftClock();
  SetChipOutputs(false);
  if (ReadDataByte() == value) return true;
  NoteFault(BoardFault::LatchFault);
  feedback_.Tell({MessageKind::LatchFault});
  feedback_.Stage(OperationStage::LongStretch);
  PowerDown(false);
  return false;
}

bool LineProtocol::CounterStep() {
  const std::uint8_t before = board_.ReadStatus() & kS3CounterFeedback;
  SetBits(board_.ControlShadow(), kC1CounterClock, true);
  board_.WriteControl();
  SetBits(board_.ControlShadow(), kC1CounterClock, false);
  board_.WriteControl();
  const std::uint8_t after = board_.ReadStatus() & kS3CounterFeedback;
  return before != after;
}

bool LineProtocol::SyncCounter() {
  for (int step = 0; step < kSyncMaxSteps; ++step) {
    // Up to 16384 steps, a third of a second: a pause may come between two of them, and a
    // settle may follow the search.
    board_.SafePoint(AheadOfSafePoint::Setup);
    if (CounterStep()) return true;
  }
  return false;
}

bool LineProtocol::VerifyByte(std::uint8_t expected) {
  std::uint8_t read = 0;
  return VerifyByte(expected, read);
}

bool LineProtocol::VerifyByte(std::uint8_t expected, std::uint8_t& read) {
  SetChipOutputs(true);
  read = ReadDataByte();
  return read == expected;
}

std::optional<std::uint64_t> LineProtocol::ProgramPulse(std::uint16_t width) {
  const PreparedWait pulse = PrepareWait(width);
  WaitClock* clock = board_.Clock();
  SetChipOutputs(false);
  // Supply 6 V, programming voltage 12.75 V and chip enable high in one write.
  SetBits(board_.DataShadow(), kD7ChipEnable | kD6VccSelect2 | kD2VppSelect2, true);
  SetBits(board_.DataShadow(), kD5VccSelect1 | kD0VppSelect1, false);
  board_.WriteData();
  SetBits(board_.DataShadow(), kD7ChipEnable, false);
  board_.OutData();
  // The pulse's width is what the chip saw: from the write that starts it to the one that
  // ends it, each followed at once by one clock read; the first is also the wait's start.
  const std::uint64_t start = clock ? clock->Nanoseconds() : 0;
  if (clock) {
    board_.RunWaitFrom(*clock, start, pulse);
  } else {
    board_.RunWait(pulse);
  }
  SetBits(board_.DataShadow(), kD7ChipEnable, true);
  board_.OutData();
  std::optional<std::uint64_t> widthNs;
  if (clock) widthNs = clock->Nanoseconds() - start;
  board_.WaitUnits(kUnitsPerAccess);
  SetVpp(kVolts5);
  SetCeLine(false);
  SetChipOutputs(true);
  return widthNs;
}

// The power-down, with the chip-type line set between the latch load and the rest.
void LineProtocol::EnterSafeState() {
  LoadDataLatch(0);
  ApplyChipTypeLine();
  PowerDown(false);
}

void LineProtocol::PowerDown(bool loadLatch) {
  if (loadLatch) LoadDataLatch(0);
  SetOeDrive(true);
  SetA15(false);
  SetVpp(kVolts0);
  SetCeLine(false);
  SetA14(false);
  SyncCounter();
  SetVcc(kVolts0);
}

bool LineProtocol::DetectProgrammer() {
  board_.DataShadow() = 0;
  board_.ControlShadow() = 0;
  std::vector<SearchedPort>& tried = board_.LastSearch();
  tried.clear();
  std::optional<std::uint16_t> searched;  // the last port searched, while it is still held
  const std::vector<std::uint16_t> order = SearchOrder();
  for (const std::uint16_t base : order) {
    const PortTaking taking = TakeForSearch(base);
    SearchedPort& port = tried.emplace_back(SearchedPort{base, WayTo(base)});
    if (taking == PortTaking::kUnavailable) continue;
    LetGo(searched);
    if (taking == PortTaking::kTakenAnew) SettlePortAt(board_, base, chipType_);
    board_.SelectBase(base);
    port.reached = true;
    port.answered = SyncCounter();
    if (port.answered) {
      KeepOnly(base, order);
      found_ = true;
      EnterSafeState();
      return true;
    }
    searched = base;
  }
  found_ = false;
  NoteFault(BoardFault::NoBoard);
  feedback_.Tell({MessageKind::NoBoard});
  if (searched && MayDrive()) PowerDown(true);
  LetGo(searched);
  return false;
}

std::vector<std::uint16_t> LineProtocol::SearchOrder() const {
  if (const SearchPorts* ports = board_.Search()) return ports->Order();
  return {kStandardBases.begin(), kStandardBases.end()};
}

PortTaking LineProtocol::TakeForSearch(std::uint16_t base) {
  SearchPorts* ports = board_.Search();
  return ports != nullptr ? ports->Take(base) : PortTaking::kAsItWas;
}

PortWay LineProtocol::WayTo(std::uint16_t base) const {
  const SearchPorts* ports = board_.Search();
  return ports != nullptr ? ports->WayTo(base) : PortWay{};
}

// The ports a search has not come to yet may be held since the start.
void LineProtocol::KeepOnly(std::uint16_t board, const std::vector<std::uint16_t>& order) {
  for (const std::uint16_t other : order) {
    if (other != board) LetGo(other);
  }
}

void LineProtocol::LetGo(std::optional<std::uint16_t> base) {
  if (SearchPorts* ports = board_.Search(); ports != nullptr && base) ports->LetGo(*base);
}

void LineProtocol::NoteFault(BoardFault fault) {
  if (!firstFault_) firstFault_ = fault;
}

}  // namespace zelkor
