// What zelkor-cli's commands need of their operator feedback beyond what the operations tell
// it: the answer to give to questions, the end of the output of the last pass, and what the
// operator was told, for the command's report.
#pragma once

#include <string>
#include <vector>

#include "line_protocol/chip_geometry.h"
#include "line_protocol/operation_feedback.h"
#include "line_protocol/operator_message.h"

namespace zelkor::cli {

class CliFeedback : public OperationFeedback {
 public:
  // The answer to every question from now on; No unless the command line allows it.
  virtual void AnswerQuestions(ConfirmAnswer answer) = 0;
  // Ends the output of the last pass, so that the next line starts clean.
  virtual void Finish() = 0;
  // The chip the operations are about to drive: where its passes end.
  virtual void ChipInSocket(Chip chip) = 0;
  // A line of its own between operations, such as the heading of a production run's chip.
  virtual void Heading(const std::string& line) = 0;
  // The operator messages told so far, in order.
  virtual const std::vector<OperatorMessage>& Told() const = 0;
};

}  // namespace zelkor::cli
