// The main window on a simulated board, every port access recorded, with fake timing and
// every modal box noted and closed.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QRadioButton>
#include <memory>

#include "app/qt/calibration_notice.h"
#include "app/qt/form_zelkor.h"
#include "app/qt/gauge.h"
#include "line_protocol/board_link.h"
#include "modal_watcher.h"
#include "port_access/port_registers.h"
#include "port_access/recording_port.h"
#include "sim/programmer_board.h"
#include "support/recording_timing.h"

namespace zelkor::testing {

inline constexpr const char* kProgramPath = "/opt/zelkor/ZELKOR.bin";
inline constexpr const char* kTitle = "Zelkor";

// The calibration notice, while it is on the screen.
inline CalibrationNotice* VisibleNotice() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* notice = qobject_cast<CalibrationNotice*>(top); notice && notice->isVisible()) {
      return notice;
    }
  }
  return nullptr;
}

class FormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The watcher asks this for every box it notes, and the answer is false before Start has built
    // the window.
    watcher_.mainWindowVisible = [this] { return form_ && form_->isVisible(); };
  }

  // Destroying the window here runs its shutdown on the port while the board, recorder and link
  // are still alive, and before any TearDown steps a derived fixture adds after this one.
  void TearDown() override { form_.reset(); }

  // Builds the window, FormCreate included, on a board of the test's choosing.
  void Start(bool withBoard = true) {
    // When withBoard is false the simulated board is absent, so the window's start-up meets a
    // missing programmer.
    board_ = std::make_unique<sim::ProgrammerBoard>(kFirstPortBase, 0,
                                                    sim::BoardFaults{.absent = !withBoard});
    // Every port access goes through the recorder, and Writes and ClosingWatch read the recorder's
    // list of accesses.
    recorder_ = std::make_unique<RecordingPort>(*board_, board_->Clock());
    link_ = std::make_unique<BoardLink>(*recorder_);
    link_->TellWaitsTo(&board_->OwnClock());
    // The constructor runs FormCreate, so its boxes and its calibration calls happen inside Start,
    // and the watcher and timing_.onCall have to be set up before it.
    form_ = std::make_unique<TFormZelkor>(*link_, timing_, files_, kProgramPath);
  }

  // A missing child fails the test with its name but still returns null. gtest allows ASSERT only
  // in functions that return void.
  template <typename T = QWidget>
  T* Find(const char* name) {
    T* found = form_->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QString Text(const char* label) { return Find<QLabel>(label)->text(); }
  void Click(const char* button) { Find<QAbstractButton>(button)->click(); }

  std::size_t Writes() const {
    std::size_t writes = 0;
    // The bool comparison adds 1 for each write and 0 for each read.
    for (const auto& a : recorder_->Accesses()) writes += a.direction == Direction::Write;
    return writes;
  }

  std::size_t CountCalls(const std::string& call) const {
    // Only exact matches count, such as "class:" followed by the priority number.
    return static_cast<std::size_t>(std::count(timing_.calls.begin(), timing_.calls.end(), call));
  }

  // The members are declared in the order they depend on each other, so they are destroyed in
  // reverse: the window first, the board last.
  RecordingTiming timing_;
  FileCalls files_;
  ModalWatcher watcher_;
  std::unique_ptr<sim::ProgrammerBoard> board_;
  std::unique_ptr<RecordingPort> recorder_;
  std::unique_ptr<BoardLink> link_;
  std::unique_ptr<TFormZelkor> form_;
};

}  // namespace zelkor::testing
