// The terminal's stop signals (Ctrl+Z, and a background process's read or write on the
// terminal) held while the board is driven: a process stopped in the middle of a programming
// pulse would keep the chip at programming voltage for as long as the stop lasts. The first
// stop that arrives is told once on standard error and taken as soon as the hold ends, with
// the board at its safe levels; SIGCONT resumes the program as usual. SIGSTOP cannot be held.
#pragma once

#include <string>

#include "app/shared/words.h"

namespace zelkor {

// "zelkor-cli: will stop when the chip is done, ...": the hold's line, made before the hold.
std::string StopHeldLine(const std::string& program, const Words& words);

class StopSignalHold {
 public:
  // Holds SIGTSTP, SIGTTIN and SIGTTOU where their action is the default one; line is what
  // standard error is told, whole, when the first of them arrives. A hold inside another one
  // leaves the outer one in charge.
  explicit StopSignalHold(std::string line);
  // The signals' own actions back; a stop that was held is taken now.
  ~StopSignalHold();
  StopSignalHold(const StopSignalHold&) = delete;
  StopSignalHold& operator=(const StopSignalHold&) = delete;

 private:
  std::string line_;
  bool outermost_ = false;
};

}  // namespace zelkor
