#include "app/qt/run_zelkor.h"

#include <QApplication>
#include <optional>

#include "app/model/zelkor_logic.h"
#include "app/qt/form_zelkor.h"
#include "app/qt/message_boxes.h"
#include "app/qt/termination_signals.h"
#include "app/shared/platform_gate.h"
#include "app/shared/run_record_keeper.h"
#include "line_protocol/termination.h"

namespace zelkor {

int RunZelkor(const ZelkorRun& run) {
  if (!run.platformAllowsPortAccess) {
    ShowMessageBox(QString::fromStdString(ApplicationTitle(run.programPath)), kPlatformRefusedText);
    return kExitNormal;
  }
  std::optional<CloseOnTermination> closeOnTermination;
  if (run.signalCatcher != nullptr) closeOnTermination.emplace(*run.signalCatcher);
  TFormZelkor form(run.board, run.timing, run.files, run.programPath);
  // Start-up applies no programming voltage: the operations that do come after it.
  if (run.records != nullptr) {
    form.Feedback().WatchStages([&form, records = run.records](OperationStage stage) {
      records->Stage(stage, form.Logic().ChipType);
    });
  }
  // Asked to stop while starting: start-up has run to its end, so FormClose is the last to
  // drive the board, and the window is never shown.
  if (TerminationRequested()) {
    form.close();
    return kExitNormal;
  }
  QObject::connect(&form, &TFormZelkor::Closed, qApp, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  if (closeOnTermination) closeOnTermination->WatchWindow(form);
  form.show();
  QApplication::exec();
  return kExitNormal;
}

}  // namespace zelkor
