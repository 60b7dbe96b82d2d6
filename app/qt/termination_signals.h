// What a termination signal does on the screen. During start-up and during a closing that a
// signal asked for, a signal is only noted; the second one answers the box that is up, and
// every box after it, so that the program cannot hang on a box once it has been asked twice to
// stop. Once the window is up, each signal closes the window the ordinary way: a command that
// is driving the board ends at its next address step and runs its closing first, so that the
// board is left safe and the priorities are put back even then.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

class QWidget;

namespace zelkor {

class TerminationSignalCatcher;

class CloseOnTermination final : public QObject {
  Q_OBJECT

 public:
  explicit CloseOnTermination(TerminationSignalCatcher& catcher);
  ~CloseOnTermination() override;
  CloseOnTermination(const CloseOnTermination&) = delete;
  CloseOnTermination& operator=(const CloseOnTermination&) = delete;

  // From now on each signal closes the window, once its open box has been answered.
  void WatchWindow(QWidget& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnArrivals();

  TerminationSignalCatcher& catcher_;
  std::unique_ptr<QSocketNotifier> notifier_;
  QWidget* window_ = nullptr;
  int arrivals_ = 0;
  bool answeringBoxes_ = false;
};

}  // namespace zelkor
