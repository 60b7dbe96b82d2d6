/*
 * Takes the board for one run and gives it back once: the constructor measures the delay unit when
 * tuned, RaisePriority raises priority, and GiveBack, also called by the destructor, enters the
 * safe state before restoring normal priority.
 */
#include "app/shared/board_session.h"

#include "line_protocol/termination.h"
#include "timing/delay_unit.h"

namespace zelkor {

BoardSession::BoardSession(LineProtocol& line, TimingServices& timing, HostTuning tuning,
                           SafeStateAtEnd safeState)
    : line_(line), timing_(timing), tuning_(tuning), safeState_(safeState) {
  if (tuning_ == HostTuning::Tuned) CalibrateDelay(timing_);
}

BoardSession::~BoardSession() {
  GiveBack();
}

void BoardSession::RaisePriority() {
  if (tuning_ != HostTuning::Tuned) return;
  timing_.SetThreadPriority(THREAD_PRIORITY_TIME_CRITICAL);
  timing_.SetPriorityClass(HIGH_PRIORITY_CLASS);
  raised_ = true;
}

void BoardSession::GiveBack() {
  // The flag makes the destructor's call do nothing after an explicit GiveBack.
  if (givenBack_) return;
  givenBack_ = true;
  if (SafeStateDue()) line_.EnterSafeState();
  if (raised_) {
    timing_.SetPriorityClass(NORMAL_PRIORITY_CLASS);
    timing_.SetThreadPriority(THREAD_PRIORITY_NORMAL);
  }
}

bool BoardSession::SafeStateDue() const {
  if (safeState_ == SafeStateAtEnd::Always) return true;
  // Under AfterTermination, only once termination was requested, on a line that may drive and
  // shows no first fault.
  return TerminationRequested() && line_.MayDrive() && !line_.FirstFault();
}

}  // namespace zelkor
