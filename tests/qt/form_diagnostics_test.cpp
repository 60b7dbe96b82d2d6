// The Diagnostics button on the window, and a termination signal while its warning is up: the
// tests end at their next step, the diagnostics' closing runs once, then the window closes and
// FormClose is the last thing that drives the board.
#include <signal.h>

#include <QElapsedTimer>

#include "app/qt/termination_signals.h"
#include "app/shared/signal_catcher.h"
#include "closing_watch.h"
#include "form_fixture.h"
#include "line_protocol/termination.h"

namespace zelkor::testing {
namespace {

class FormDiagnostics : public FormFixture {
 protected:
  void TearDown() override {
    FormFixture::TearDown();
    ClearTerminationRequest();
  }
};

TEST_F(FormDiagnostics, ASignalDuringTheWarningSkipsTheTestsThenClosesTheWindowLast) {
  Start();
  form_->show();
  TerminationSignalCatcher signalCatcher;
  CloseOnTermination closeOnTermination(signalCatcher);
  closeOnTermination.WatchWindow(*form_);
  const ClosingWatch closing(*form_, *recorder_);
  const std::uint64_t counterClocks = board_->Counter().Clocks();
  watcher_.answer = [](QWidget*) { ::raise(SIGTERM); };

  Click("bDiag");
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 100) QApplication::processEvents(QEventLoop::AllEvents, 5);

  EXPECT_EQ(watcher_.Texts(),
            std::vector<std::string>{"Перед началом проверки убедитесь, что в "
                                     "панель программатора ничего не установлено!"});
  // The searches of the opening and the closing, but not the counter test's ten passes.
  EXPECT_LT(board_->Counter().Clocks() - counterClocks, 10u * 16384);
  EXPECT_EQ(closing.closed, 1);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(recorder_->Accesses().size(), closing.accessesAtClose)
      << "the port was driven after FormClose";
  EXPECT_EQ(board_->DataRegister(), 0x23);
}

}  // namespace
}  // namespace zelkor::testing
