// What zelkor-cli's commands need of their operator feedback beyond what the operations tell
// it: the answer to give to questions, and the end of the output of the last pass.
#pragma once

#include "link/operation_feedback.h"

namespace zelkor::cli {

class CliFeedback : public OperationFeedback {
 public:
  // The answer to every question from now on; No unless the command line allows it.
  virtual void AnswerQuestions(ConfirmAnswer answer) = 0;
  // Ends the output of the last pass, so that the next line starts clean.
  virtual void Finish() = 0;
};

}  // namespace zelkor::cli
