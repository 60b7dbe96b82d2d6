// A simulated board on its own link, every access recorded, a scripted operator and the
// window's chip type; after each test the recording is checked for the two things the program
// must never do to the port.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "line_protocol/board_link.h"
#include "line_protocol/line_protocol.h"
#include "line_protocol/termination.h"
#include "port_access/port_registers.h"
#include "port_access/recording_port.h"
#include "sim/programmer_board.h"
#include "support/recording_feedback.h"
#include "support/typed_recording.h"
#include "timing/delay_unit.h"

namespace zelkor::testing {

inline bool IsOutputRegister(std::uint16_t port) {
  return port == kFirstPortBase || port == kFirstPortBase + kControlOffset ||
         port == kSecondPortBase || port == kSecondPortBase + kControlOffset;
}

inline bool IsControlRegister(std::uint16_t port) {
  return port == kFirstPortBase + kControlOffset || port == kSecondPortBase + kControlOffset;
}

class BoardFixture : public ::testing::Test {
 protected:
  BoardFixture() { Attach(std::make_unique<sim::ProgrammerBoard>()); }

  // A board of the test's own making in place of the default one (none: nothing answers). The
  // link drives it from here on and tells it of every wait: its own time starts at zero.
  void Attach(std::unique_ptr<sim::ProgrammerBoard> board) {
    board_ = std::move(board);
    if (board_) {
      recorder_ = std::make_unique<RecordingPort>(*board_, board_->Clock());
      link_.TellWaitsTo(&board_->OwnClock());
    } else {
      recorder_ = std::make_unique<RecordingPort>(floating_, floatingTime_);
      link_.TellWaitsTo(&floatingTime_);
    }
    link_.Attach(*recorder_);
  }

  void SetUp() override {
    DelayCount = 1;
    link_.DataShadow() = 0;
    link_.ControlShadow() = 0;
    link_.SelectBase(kFirstPortBase);
  }

  void TearDown() override {
    for (const PortAccess& a : recorder_->Accesses()) {
      if (a.direction == Direction::Read) {
        EXPECT_FALSE(IsOutputRegister(a.port)) << "read of an output register " << FormatAccess(a);
      } else if (IsControlRegister(a.port)) {
        EXPECT_EQ(a.value & 0xF0, 0) << "control bits 4 to 7 written " << FormatAccess(a);
      }
    }
    ClearTerminationRequest();
  }

  const std::vector<PortAccess>& Accesses() const { return recorder_->Accesses(); }

  std::vector<PortAccess> WritesTo(std::uint16_t port) const {
    std::vector<PortAccess> found;
    for (const auto& a : Accesses()) {
      if (a.direction == Direction::Write && a.port == port) found.push_back(a);
    }
    return found;
  }

  sim::ProgrammerBoard& Board() { return *board_; }
  // The attached board's own time in delay units, as its trace is stamped.
  std::uint64_t BoardUnits() const {
    return board_ ? board_->Clock().Units() : floatingTime_.Units();
  }
  // The board behind the recording, for a port the test puts in between.
  Port& RecordedBoard() { return *recorder_; }

 private:
  // Nothing answers where no board is attached; the time still counts.
  FloatingPort floating_;
  sim::CountedBoardClock floatingTime_;

 protected:
  BoardLink link_{floating_};
  Chip chipType_ = Chip::C27C512;
  RecordingFeedback feedback_;
  // What the operations tell, passed on to feedback_ in the window's words.
  TypedRecording told_{feedback_};
  LineProtocol line_{link_, told_, chipType_};

 private:
  std::unique_ptr<sim::ProgrammerBoard> board_;
  std::unique_ptr<RecordingPort> recorder_;
};

}  // namespace zelkor::testing
