// The Write button on the window, and a termination signal while a write waits on the
// operator: the write ends through its closing, then the window closes, and FormClose is the
// last thing that drives the board.
#include <signal.h>

#include <QElapsedTimer>
#include <QRadioButton>

#include "app/qt/termination_signals.h"
#include "app/shared/signal_catcher.h"
#include "closing_watch.h"
#include "form_fixture.h"
#include "line_protocol/termination.h"
#include "sim/eprom.h"

namespace zelkor::testing {
namespace {

class FormWrite : public FormFixture {
 protected:
  // The fixture's own teardown runs first; the termination request that a signal test leaves set
  // is cleared only after that, so the next test starts with no pending request.
  void TearDown() override {
    FormFixture::TearDown();
    ClearTerminationRequest();
  }

  // Puts a C27C512 holding this content into the board and returns the board's chip by reference,
  // so a test can read its content and pulses after the form has driven it.
  sim::Eprom& InsertChip(std::vector<std::uint8_t> content) {
    board_->InsertChip(std::make_unique<sim::Eprom>(sim::EpromType::C27C512, std::move(content)));
    return *board_->Chip();
  }

  // Pumps the Qt event queue for ms milliseconds of wall time, waiting at most 5 ms per pass, so
  // that work queued by a signal, such as the window's close, runs before the checks.
  static void SpinEvents(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
};

TEST_F(FormWrite, TheWriteButtonProgramsTheBufferWithTheCheckedAlgorithm) {
  Start();
  sim::Eprom& chip = InsertChip({});
  // All 0xFF except the one byte 0x24 at 0x0042; the test then expects exactly one pulse on the
  // chip.
  form_->Logic().ImageBuffer.fill(0xFF);
  form_->Logic().ImageBuffer[0x0042] = 0x24;
  Find<QRadioButton>("rbNormal")->click();

  Click("bWrite");

  EXPECT_EQ(watcher_.Texts(), std::vector<std::string>{"ПЗУ записана без ошибок."});
  EXPECT_EQ(chip.Content()[0x0042], 0x24);
  const auto pulses = chip.Pulses();
  ASSERT_EQ(pulses.size(), 1u);
  EXPECT_EQ(pulses[0].widthUnits, 400u) << "NORMAL was checked";
  EXPECT_EQ(Text("lbBuf"), QString::fromUtf8("Буфер пустой (0FFh), записаны в ПЗУ"));
  EXPECT_EQ(Text("lbMsg"), QString::fromUtf8("Готов"));
  EXPECT_TRUE(form_->isEnabled());
  EXPECT_EQ(board_->DataRegister(), 0x23);
}

TEST_F(FormWrite, ASignalWhileTheQuestionIsUpEndsTheWriteThenClosesTheWindowLast) {
  Start();
  std::vector<std::uint8_t> content(65536, 0xFF);
  content[0] = 0x00;
  sim::Eprom& chip = InsertChip(content);
  form_->Logic().ImageBuffer.fill(0x11);
  form_->show();
  // Order matters: the catcher exists before CloseOnTermination is given it, and ClosingWatch
  // counts the recorder's accesses at the moment the form closes.
  TerminationSignalCatcher signalCatcher;
  CloseOnTermination closeOnTermination(signalCatcher);
  closeOnTermination.WatchWindow(*form_);
  const ClosingWatch closing(*form_, *recorder_);
  // The operator does not answer; the signal does.
  watcher_.answer = [](QWidget*) { ::raise(SIGTERM); };

  Click("bWrite");
  SpinEvents(100);

  EXPECT_EQ(watcher_.Texts(),
            std::vector<std::string>{"Микросхема содержит информацию, все равно записывать?"});
  EXPECT_TRUE(chip.Pulses().empty());
  EXPECT_EQ(chip.Content(), content);
  EXPECT_EQ(closing.closed, 1);
  EXPECT_FALSE(form_->isVisible());
  // Every recorded port access must come no later than the close, so nothing drove the port after
  // FormClose.
  EXPECT_EQ(recorder_->Accesses().size(), closing.accessesAtClose)
      << "the port was driven after FormClose";
  EXPECT_EQ(board_->DataRegister(), 0x23);
  EXPECT_EQ(timing_.priorityClass, NORMAL_PRIORITY_CLASS);
}

}  // namespace
}  // namespace zelkor::testing
