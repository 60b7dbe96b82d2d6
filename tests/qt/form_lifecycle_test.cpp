// Start-up, the chip-type buttons, the About box and every way of closing the window.
#include <QCloseEvent>
#include <QWindow>
#include <functional>
#include <optional>

#include "form_fixture.h"

namespace zelkor::testing {
namespace {

using FormLifecycle = FormFixture;

// Only Start runs here and the window is never shown, so everything checked comes from FormCreate
// alone.
TEST_F(FormLifecycle, StartsReadyWithAnEmptyBufferAndTheBoardSafe) {
  Start();
  EXPECT_TRUE(watcher_.seen.empty());
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(Text("lbMsg"), QString::fromUtf8("Готов"));
  EXPECT_EQ(Text("lbBuf"), QString::fromUtf8("Буфер пустой (0FFh)"));
  EXPECT_TRUE(Find<QRadioButton>("rb512")->isChecked());
  EXPECT_TRUE(Find<QRadioButton>("rbFast")->isChecked());
  EXPECT_FALSE(form_->Logic().NormalAlgorithm());
  EXPECT_EQ(Find<Gauge>("Progress")->Percent(), 0);
  EXPECT_EQ(board_->SupplyVoltage(), sim::Supply::Off);
  EXPECT_EQ(board_->ProgrammingVoltage(), sim::Programming::Off);
  // The run goes on at the raised priority until the window closes.
  EXPECT_EQ(timing_.priorityClass, HIGH_PRIORITY_CLASS);
  EXPECT_EQ(timing_.threadPriority, THREAD_PRIORITY_TIME_CRITICAL);
}

TEST_F(FormLifecycle, WithoutABoardTheMessagesComeBeforeTheWindowWhichStillStartsReady) {
  Start(false);
  // The boxes come during FormCreate, so each one notes that the main window was not yet visible.
  ASSERT_GE(watcher_.seen.size(), 2u);
  EXPECT_EQ(watcher_.seen[0].text, "Программатор не найден.");
  EXPECT_EQ(watcher_.seen[1].text, "Ошибка программатора 595/157");
  for (const BoxSeen& box : watcher_.seen) {
    EXPECT_EQ(box.title, kTitle);
    EXPECT_FALSE(box.mainWindowVisible);
  }
  EXPECT_EQ(Text("lbMsg"), QString::fromUtf8("Готов"));
  EXPECT_EQ(Text("lbBuf"), QString::fromUtf8("Буфер пустой (0FFh)"));
}

// Notes whether the notice is on the screen when the main window is first shown.
class ShowWatcher : public QObject {
 public:
  std::optional<bool> noticeAtShow;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Only the first Show event is noted, because noticeAtShow is filled at most once.
    if (event->type() == QEvent::Show && !noticeAtShow) noticeAtShow = VisibleNotice() != nullptr;
    // Returning false lets the Show event reach the window as usual.
    return false;
  }
};

TEST_F(FormLifecycle, TheNoticeIsGoneBeforeTheWindowIsShown) {
  bool noticeWhileCalibrating = false;
  // The callback is set before Start because calibration, with its "tick" calls, runs inside the
  // constructor.
  timing_.onCall = [&](const std::string& call) {
    if (call == "tick") noticeWhileCalibrating |= VisibleNotice() != nullptr;
  };
  Start();
  ShowWatcher watcher;
  form_->installEventFilter(&watcher);

  form_->show();

  // Without this check the notice might never have been up, and the check below would pass for
  // nothing.
  EXPECT_TRUE(noticeWhileCalibrating);
  ASSERT_TRUE(watcher.noticeAtShow.has_value());
  EXPECT_FALSE(*watcher.noticeAtShow) << "notice still up";
}

struct CloseWay {
  const char* name;
  std::function<void(TFormZelkor&)> close;
};

const CloseWay kCloseWays[] = {
    {"Close button", [](TFormZelkor& f) { f.findChild<QAbstractButton*>("ButtonClose")->click(); }},
    {"close()", [](TFormZelkor& f) { f.close(); }},
    // What the window manager's close box and Alt+F4 arrive as.
    {"window close request", [](TFormZelkor& f) { f.windowHandle()->close(); }},
    {"spontaneous close event",
     [](TFormZelkor& f) {
       QCloseEvent event;
       QApplication::sendEvent(&f, &event);
     }},
};

TEST_F(FormLifecycle, EveryWayOfClosingRunsFormCloseOnce) {
  for (const CloseWay& way : kCloseWays) {
    SCOPED_TRACE(way.name);
    // The list of calls is cleared for each way of closing, so the counts below belong to that way
    // alone.
    timing_.calls.clear();
    Start();
    form_->show();
    int closedSignals = 0;
    QObject::connect(form_.get(), &TFormZelkor::Closed, [&] { ++closedSignals; });
    const std::string normalClass = "class:" + std::to_string(NORMAL_PRIORITY_CLASS);
    const std::size_t before = CountCalls(normalClass);

    way.close(*form_);
    // This second close request comes after the chosen one.
    form_->close();  // a second request finds the board already safe and does nothing more
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(closedSignals, 1);
    // The window is destroyed after closing, so the count also shows that destruction does not
    // restore the priority a second time.
    form_.reset();

    // Across the chosen close, the second close request and the destruction, the normal priority
    // class is set exactly once.
    EXPECT_EQ(CountCalls(normalClass) - before, 1u);
    EXPECT_EQ(timing_.priorityClass, NORMAL_PRIORITY_CLASS);
    EXPECT_EQ(timing_.threadPriority, THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(board_->DataRegister(), 0x23);
    EXPECT_EQ(board_->SupplyVoltage(), sim::Supply::Off);
    // A busy cursor left after closing would show up here as a cursor that was never cleared.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

TEST_F(FormLifecycle, AWindowDestroyedWithoutClosingStillLeavesTheBoardSafe) {
  Start();
  // As a write leaves the board half way: 6 V supply, programming voltage on, outputs on.
  LineProtocol& line = form_->Logic().Line();
  // These line calls leave the board in the state a write in progress leaves it in.
  line.SetVcc(kVolts6);
  line.SetVpp(kVolts12);
  line.SetChipOutputs(true);
  ASSERT_EQ(board_->SupplyVoltage(), sim::Supply::Volts6);

  // There is no close event here, only destruction, and it must still switch the voltages off and
  // restore both priorities.
  form_.reset();

  EXPECT_EQ(board_->DataRegister(), 0x23);
  EXPECT_EQ(board_->ControlRegister(), 0x05);
  EXPECT_EQ(board_->SupplyVoltage(), sim::Supply::Off);
  EXPECT_EQ(board_->ProgrammingVoltage(), sim::Programming::Off);
  EXPECT_EQ(timing_.priorityClass, NORMAL_PRIORITY_CLASS);
  EXPECT_EQ(timing_.threadPriority, THREAD_PRIORITY_NORMAL);
}

TEST_F(FormLifecycle, AboutShowsThreeLinesWithCyrillicChipNames) {
  Start();
  Click("bAbout");
  ASSERT_EQ(watcher_.seen.size(), 1u);
  const BoxSeen& box = watcher_.seen[0];
  EXPECT_EQ(box.title, kTitle);
  EXPECT_EQ(box.icon, QMessageBox::NoIcon);
  EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(box.defaultButton, "OK");
  EXPECT_EQ(box.escapeButton, "OK");
  EXPECT_EQ(box.text,
            "Мастерская Zelkor, программа для своего программатора.\n"
            "\n"
            "Программатор микросхем ПЗУ 27С256 и 27С512.");
  // Splitting on '\n' gives three parts: the first line, an empty line and the chip line.
  const QStringList lines = QString::fromStdString(box.text).split('\n');
  ASSERT_EQ(lines.size(), 3);
  EXPECT_FALSE(lines[0].isEmpty());
  EXPECT_TRUE(lines[1].isEmpty());
  EXPECT_EQ(lines[2], QString::fromUtf8("Программатор микросхем ПЗУ 27С256 и 27С512."));
  EXPECT_EQ(lines[2].count(QChar(0x0421)), 2);  // Cyrillic Es
  EXPECT_FALSE(lines[2].contains('C'));         // and no Latin C
}

TEST_F(FormLifecycle, OnlyAChipTypeButtonThatBecomesCheckedEmptiesTheBuffer) {
  Start();
  form_->Logic().ImageBuffer[0] = 0x12;
  const std::size_t writes = Writes();

  Click("rb512");  // already checked: raises nothing
  EXPECT_EQ(Writes(), writes);
  EXPECT_EQ(form_->Logic().ImageBuffer[0], 0x12);

  // When rb256 becomes checked it drives the port, so Writes increases. It also fills the buffer
  // with 0xFF and sets the chip-type line low.
  Click("rb256");
  EXPECT_GT(Writes(), writes);
  EXPECT_EQ(form_->Logic().ChipType, Chip::C27C256);
  EXPECT_EQ(form_->Logic().ImageBuffer[0], 0xFF);
  EXPECT_FALSE(board_->ChipTypeLine512());

  form_->Logic().ImageBuffer[0] = 0x34;
  const std::size_t after256 = Writes();
  // Clicking the button that is already checked drives nothing and leaves the buffer alone.
  Click("rb256");
  EXPECT_EQ(Writes(), after256);
  EXPECT_EQ(form_->Logic().ImageBuffer[0], 0x34);
}

TEST_F(FormLifecycle, TheWriteAlgorithmFollowsTheRadioButtons) {
  Start();
  Click("rbNormal");
  EXPECT_TRUE(form_->Logic().NormalAlgorithm());
  Click("rbFast");
  EXPECT_FALSE(form_->Logic().NormalAlgorithm());
  // Switching between the algorithms shows no box.
  EXPECT_EQ(watcher_.seen.size(), 0u);
}

}  // namespace
}  // namespace zelkor::testing
