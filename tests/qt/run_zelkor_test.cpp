// The program's run: refused by the gate before anything else happens, or the window on the
// board's link until it is closed.
#include "app/qt/run_zelkor.h"

#include <signal.h>

#include <QPointer>
#include <QTimer>

#include "app/shared/platform_gate.h"
#include "app/shared/signal_catcher.h"
#include "form_fixture.h"
#include "line_protocol/termination.h"
#include "tapped_port.h"

namespace zelkor::testing {
namespace {

class RunZelkorTest : public FormFixture {
 protected:
  // As in the other fixtures: the base teardown first, then the termination request is cleared, so
  // no signal carries over into the next test.
  void TearDown() override {
    FormFixture::TearDown();
    ClearTerminationRequest();
  }
};

TEST_F(RunZelkorTest, ARefusedPlatformShowsOnlyTheMessageAndExitsWithZero) {
  sim::ProgrammerBoard board;
  RecordingPort ports(board, board.Clock());
  BoardLink link(ports);
  link.TellWaitsTo(&board.OwnClock());
  bool windowSeen = false;
  // Looks at every top-level widget for the form class; windowSeen only ever goes from false to
  // true, so a window shown at any time is remembered.
  watcher_.mainWindowVisible = [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      windowSeen |= top->inherits("zelkor::TFormZelkor");
    return windowSeen;
  };

  // The first field is false, so this run takes the refused path.
  const int exitCode = RunZelkor({false, link, timing_, files_, kProgramPath});

  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(watcher_.seen.size(), 1u);
  EXPECT_EQ(watcher_.seen[0].text, "Эта программа не работает под ОС WindowsNT/XP/2000");
  EXPECT_EQ(watcher_.seen[0].title, kTitle);
  EXPECT_FALSE(windowSeen);
  // The refusal happens before the port and the timing object are touched at all.
  EXPECT_TRUE(ports.Accesses().empty());
  EXPECT_TRUE(timing_.calls.empty());
}

TEST_F(RunZelkorTest, AnAllowedRunShowsTheWindowOnThePortUntilItCloses) {
  sim::ProgrammerBoard board;
  RecordingPort ports(board, board.Clock());
  BoardLink link(ports);
  link.TellWaitsTo(&board.OwnClock());
  // A QPointer becomes null once its widget is deleted, which the last check relies on.
  QPointer<QWidget> shown;
  QTimer closer;
  // Fires every 10 ms, but only while RunZelkor's event loop runs, and closes any visible form as
  // the operator would.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->inherits("zelkor::TFormZelkor") && top->isVisible()) {
        shown = top;
        top->close();
      }
    }
  });
  closer.start(10);

  const int exitCode = RunZelkor({true, link, timing_, files_, kProgramPath});

  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(watcher_.seen.empty());
  EXPECT_FALSE(ports.Accesses().empty());
  EXPECT_EQ(board.SupplyVoltage(), sim::Supply::Off);
  EXPECT_EQ(timing_.priorityClass, NORMAL_PRIORITY_CLASS);
  // Null here means the form was destroyed before RunZelkor returned, not just hidden.
  EXPECT_TRUE(shown.isNull());  // the window lives only as long as the run
}

TEST_F(RunZelkorTest, ATerminationSignalClosesTheWindowTheOrdinaryWay) {
  sim::ProgrammerBoard board;
  RecordingPort ports(board, board.Clock());
  BoardLink link(ports);
  link.TellWaitsTo(&board.OwnClock());
  TerminationSignalCatcher signalCatcher;
  QTimer terminator;
  QObject::connect(&terminator, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->inherits("zelkor::TFormZelkor") && top->isVisible()) {
        // The timer is stopped before the signal is raised, so exactly one SIGTERM is sent.
        terminator.stop();
        ::raise(SIGTERM);
      }
    }
  });
  terminator.start(10);

  // The catcher goes in as the sixth field; the run must still end with exit code 0 and the board
  // put back in the state the checks below expect.
  EXPECT_EQ(RunZelkor({true, link, timing_, files_, kProgramPath, &signalCatcher}), 0);
  EXPECT_EQ(timing_.priorityClass, NORMAL_PRIORITY_CLASS);
  EXPECT_EQ(board.DataRegister(), 0x23);
  EXPECT_EQ(board.SupplyVoltage(), sim::Supply::Off);
}

// A run on the simulated board with signals caught from the start, as the programs make it.
class StartUpSignal : public RunZelkorTest {
 protected:
  // Polls the top-level widgets every 5 ms; windowShown_ stays true once any visible form is seen,
  // and ExpectSafeStateLast requires that it never was.
  void SetUp() override {
    RunZelkorTest::SetUp();
    QObject::connect(&windowSpy_, &QTimer::timeout, [this] {
      for (QWidget* top : QApplication::topLevelWidgets())
        windowShown_ |= top->inherits("zelkor::TFormZelkor") && top->isVisible();
    });
    windowSpy_.start(5);
  }

  // Replaces the fixture's board and recorder with a board on kFirstPortBase carrying these
  // faults; it must be called before Run, which uses board_.
  void MakeBoard(sim::BoardFaults faults = {}) {
    board_ = std::make_unique<sim::ProgrammerBoard>(kFirstPortBase, 0, faults);
    recorder_ = std::make_unique<RecordingPort>(*board_, board_->Clock());
  }

  // The port handed in may wrap recorder_, as the tapped port does, so accesses are still
  // recorded; the member catcher is passed so that the signals the tests raise are caught.
  int Run(Port& ports) {
    BoardLink link(ports);
    link.TellWaitsTo(&board_->OwnClock());
    return RunZelkor({true, link, timing_, files_, kProgramPath, &signalCatcher_});
  }

  // FormClose has put the board down, and nothing has driven it since.
  void ExpectSafeStateLast() {
    // The last recorded access must be a write of 0x23 to the first port's base.
    const auto& accesses = recorder_->Accesses();
    ASSERT_FALSE(accesses.empty());
    const PortAccess& last = accesses.back();
    EXPECT_EQ(last.direction, Direction::Write);
    EXPECT_EQ(last.port, kFirstPortBase);
    EXPECT_EQ(last.value, 0x23) << "the supply switched off last";
    EXPECT_EQ(board_->SupplyVoltage(), sim::Supply::Off);
    EXPECT_EQ(board_->ProgrammingVoltage(), sim::Programming::Off);
    EXPECT_EQ(timing_.priorityClass, NORMAL_PRIORITY_CLASS);
    EXPECT_EQ(timing_.threadPriority, THREAD_PRIORITY_NORMAL);
    EXPECT_FALSE(windowShown_);
  }

  TerminationSignalCatcher signalCatcher_;
  QTimer windowSpy_;
  bool windowShown_ = false;
};

// The signal is raised before RunZelkor starts, so it is already pending from the first step of
// start-up.
TEST_F(StartUpSignal, BeforeTheBoardSearchStartUpRunsToItsEndThenTheBoardIsPutDown) {
  MakeBoard();
  ::raise(SIGTERM);

  EXPECT_EQ(Run(*recorder_), 0);

  // The search found the board: its counter went round once.
  EXPECT_GE(board_->Counter().Clocks(), 16384u);
  // Two "tick" calls show that the calibration went ahead despite the pending signal.
  EXPECT_EQ(CountCalls("tick"), 2u) << "the calibration ran";
  EXPECT_TRUE(watcher_.seen.empty());
  ExpectSafeStateLast();
}

TEST_F(StartUpSignal, DuringTheBoardSearchTheSearchEndsThenTheBoardIsPutDown) {
  MakeBoard();
  // A kill that lands during the board search.
  TappedPort killer(*recorder_, 200, [] { ::raise(SIGTERM); });

  EXPECT_EQ(Run(killer), 0);

  EXPECT_GE(board_->Counter().Clocks(), 16384u);
  EXPECT_TRUE(watcher_.seen.empty());
  ExpectSafeStateLast();
}

TEST_F(StartUpSignal, OneSignalWhileTheStartUpBoxIsUpLeavesItToTheOperator) {
  // Bit 0 of the latch stuck high makes start-up show the programmer error box that is checked
  // below.
  MakeBoard({.latchStuckHigh = 1u << 0});
  bool openAfterSignal = false;
  int boxes = 0;
  watcher_.answer = [&](QWidget* box) {
    // Every box after the first is dismissed at once; only the first gets a signal.
    if (++boxes > 1) return ModalWatcher::Dismiss(box);
    ::raise(SIGTERM);
    // The box is the timer's context, so the timer is dropped if the box is destroyed first, and
    // the QPointer guards the box inside the callback; 100 ms later the box must still be open,
    // because one signal leaves it to the operator.
    QTimer::singleShot(100, box, [&, box = QPointer<QWidget>(box)] {
      openAfterSignal = box && box->isVisible();
      if (box) ModalWatcher::Dismiss(box);
    });
  };

  EXPECT_EQ(Run(*recorder_), 0);

  EXPECT_TRUE(openAfterSignal);
  // The start-up box, then the same fault again in FormClose's safe state.
  EXPECT_EQ(watcher_.Texts(), (std::vector<std::string>{"Ошибка программатора 595/157",
                                                        "Ошибка программатора 595/157"}));
  ExpectSafeStateLast();
}

TEST_F(StartUpSignal, ASecondSignalAnswersTheStartUpBoxAndEveryBoxAfterIt) {
  MakeBoard({.latchStuckHigh = 1u << 0});
  bool hung = false;
  int boxes = 0;
  // Two signals on the first box, and none on any later box; every box also arms a 2-second timer.
  watcher_.answer = [&](QWidget* box) {
    // The closing box that follows gets no signal of its own.
    if (++boxes == 1) {
      ::raise(SIGTERM);
      ::raise(SIGTERM);
    }
    // Only reached if the signals left the box waiting for an operator who is not there.
    QTimer::singleShot(2000, box, [&, box = QPointer<QWidget>(box)] {
      // Reached only if a box is still open two seconds after it appeared; the box being the
      // timer's context drops the timer when the box closes sooner.
      hung = true;
      if (box) ModalWatcher::Dismiss(box);
    });
  };

  EXPECT_EQ(Run(*recorder_), 0);

  EXPECT_FALSE(hung);
  ASSERT_FALSE(watcher_.seen.empty());
  EXPECT_EQ(watcher_.seen[0].text, "Ошибка программатора 595/157");
  ExpectSafeStateLast();
}

}  // namespace
}  // namespace zelkor::testing
