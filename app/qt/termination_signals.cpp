#include "app/qt/termination_signals.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/signal_catcher.h"

namespace zelkor {

namespace {

// The second signal: the one a user sends when the first seemed to do nothing.
constexpr int kArrivalsThatAnswerBoxes = 2;

// As its Esc key would (Cancel for the confirmation), so that whoever waits on the box goes on
// to its closing.
void AnswerBox(QWidget* box) {
  box->close();
}

}  // namespace

CloseOnTermination::CloseOnTermination(TerminationSignalCatcher& catcher) : catcher_(catcher) {
  if (catcher_.ReadEnd() < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(catcher_.ReadEnd(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &CloseOnTermination::OnArrivals);
}

CloseOnTermination::~CloseOnTermination() {
  if (answeringBoxes_) qApp->removeEventFilter(this);
}

void CloseOnTermination::WatchWindow(QWidget& window) {
  window_ = &window;
}

void CloseOnTermination::OnArrivals() {
  const int arrived = catcher_.TakeArrivals();
  if (arrived == 0) return;
  arrivals_ += arrived;
  if (arrivals_ >= kArrivalsThatAnswerBoxes && !answeringBoxes_) {
    answeringBoxes_ = true;
    qApp->installEventFilter(this);
  }
  if (window_ != nullptr || answeringBoxes_) {
    if (QWidget* box = QApplication::activeModalWidget()) AnswerBox(box);
  }
  if (window_ != nullptr) window_->close();
}

bool CloseOnTermination::eventFilter(QObject* watched, QEvent* event) {
  // A box that opens after the second signal is answered as soon as its own loop runs.
  if (event->type() == QEvent::Show) {
    if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isModal()) {
      QTimer::singleShot(0, dialog, [box = QPointer<QDialog>(dialog)] {
        if (box) AnswerBox(box);
      });
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace zelkor
