// zelkor-cli's words for what the operations tell the operator: one line each, for a
// technician at a terminal or a log read later, in the words given.
#pragma once

#include <string>

#include "app/cli/words.h"
#include "line_protocol/operation_feedback.h"
#include "line_protocol/operator_message.h"

namespace zelkor::cli {

std::string CliText(const OperatorMessage& message, const Words& words);
std::string CliText(const StatusReport& status, const Words& words);
std::string CliText(Question question, const Words& words);

}  // namespace zelkor::cli
