// The verdict of diag: what each of the board's checks came to, and where a check failed,
// which parts of the board to look at. A fault the self test found is the board's: the advice
// names the board, never the self test again.
#pragma once

#include <optional>
#include <string>

#include "app/cli/command_report.h"
#include "app/cli/words.h"

namespace zelkor::cli {

// Nothing where no check ran (no board answered at the opening), or where the command ended
// for a reason the checks do not explain (the closing search found no board): the outcome's
// own verdict says that.
std::optional<std::string> DiagnosticsVerdict(const CommandReport& report,
                                              const std::string& program, const Words& words);

}  // namespace zelkor::cli
