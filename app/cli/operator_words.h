// zelkor-cli's own words for what the operations tell the operator: one line each, for a
// technician at a terminal or a log read later, in the words given.
#pragma once

#include <string>

#include "app/cli/words.h"
#include "line_protocol/operation_feedback.h"
#include "line_protocol/operator_message.h"

namespace zelkor::cli {

std::string MessageWords(const OperatorMessage& message, const Words& words);
std::string StatusWords(const StatusReport& status, const Words& words);
std::string QuestionWords(Question question, const Words& words);

}  // namespace zelkor::cli
