// What an operation and the line protocol tell the operator or ask of the operator, and no
// more: the window, zelkor-cli and the tests each implement it. Nothing below app/ knows
// which one it talks to.
#pragma once

#include "line_protocol/operator_message.h"
#include "line_protocol/pass_progress.h"

namespace zelkor {

enum class ConfirmAnswer { Yes, No, Cancel };

// The points of an operation at which a front end may have to do something of its own, such
// as showing that it is busy. The operations only say where they are.
enum class OperationStage {
  Opening,             // a chip operation takes the board
  Closing,             // a chip operation has ended its passes; its power-down follows
  DiagnosticsOpening,  // the self test takes the board, which it keeps while messages are up
  DiagnosticsClosing,  // the self test has ended; its closing board search follows
  LongStretch,         // the board is driven for a while with no call in between
  TimedTestStarts,     // the delay test's square wave starts: ten seconds on the board alone
  TimedTestEnds,
  // Programming voltage is about to reach the socket on the board the operation found: the
  // write's programming passes, the self test's voltage steps. The board stays powered until
  // SafeAgain, whatever ends the operation meanwhile.
  ProgrammingVoltageAhead,
  VoltageStepsAhead,
  SafeAgain,  // the board is back at its safe levels after either
};

class OperationFeedback {
 public:
  virtual ~OperationFeedback() = default;

  // Status line: set and shown at once, also while the operation keeps the program busy.
  virtual void ShowStatus(const StatusReport& status) = 0;
  // Buffer status line: changed without an immediate repaint.
  virtual void BufferChanged(BufferEvent event) = 0;
  // The gauge as the operations set it; the passes are the same progress as values.
  virtual void SetGaugeMax(int maximum) = 0;
  virtual void SetGaugePosition(int position) = 0;
  // The pass under way: at its start, with the gauge as it moves, and once it has completed.
  virtual void Progress(const PassProgress& progress) = 0;

  // Modal; returns once the operator has closed it.
  virtual void Tell(const OperatorMessage& message) = 0;
  virtual ConfirmAnswer Ask(Question question) = 0;
  // A question the front end answered before the operation began: told, not asked. Only a
  // front end that gives answers in advance has anything to show for it.
  virtual void AnsweredInAdvance(Question /*question*/, ConfirmAnswer /*answer*/) {}

  virtual void Stage(OperationStage stage) = 0;
};

}  // namespace zelkor
