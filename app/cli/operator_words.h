// zelkor-cli's own words for what the operations tell the operator: one line each, in
// English, for a technician at a terminal or a log read later.
#pragma once

#include <string>

#include "line_protocol/operation_feedback.h"
#include "line_protocol/operator_message.h"

namespace zelkor::cli {

std::string MessageWords(const OperatorMessage& message);
std::string StatusWords(const StatusReport& status);
std::string QuestionWords(Question question);

}  // namespace zelkor::cli
