// Notes each closing of the window and how many port accesses had been made by then, so that a
// test can tell whether anything drove the board after FormClose.
#pragma once

#include <QObject>
#include <cstddef>

#include "app/qt/form_zelkor.h"
#include "port_access/recording_port.h"

namespace zelkor::testing {

class ClosingWatch {
 public:
  ClosingWatch(TFormZelkor& form, const RecordingPort& recorder) {
    // The receiver ends the connection with the watch, whichever goes first.
    QObject::connect(&form, &TFormZelkor::Closed, &receiver_, [this, &recorder] {
      ++closed;
      accessesAtClose = recorder.Accesses().size();
    });
  }

  int closed = 0;
  std::size_t accessesAtClose = 0;

 private:
  QObject receiver_;
};

}  // namespace zelkor::testing
