// Ctrl+C in the terminal, a hang-up or a plain kill, from the moment the ports are opened:
// the signal is only noted (the note a running operation looks at) and counted down a pipe
// that the event loop watches, so that the program itself decides when to put the board down
// and go. Only one catcher exists at a time.
#pragma once

namespace zelkor {

class TerminationSignalCatcher {
 public:
  // Installs the handlers for SIGINT, SIGTERM and SIGHUP.
  TerminationSignalCatcher();
  // Puts the default actions back: a signal from then on ends the process at once.
  ~TerminationSignalCatcher();
  TerminationSignalCatcher(const TerminationSignalCatcher&) = delete;
  TerminationSignalCatcher& operator=(const TerminationSignalCatcher&) = delete;

  // Readable whenever a signal has arrived and not yet been taken; -1 without a pipe.
  int ReadEnd() const { return readEnd_; }
  // How many signals arrived since the last call; never blocks.
  int TakeArrivals();

 private:
  int readEnd_ = -1;
  int writeEnd_ = -1;
};

}  // namespace zelkor
