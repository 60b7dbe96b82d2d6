// What a write's report says beyond its verdict: how many bytes --patch programmed.
#pragma once

#include <ostream>

#include "app/cli/command_report.h"
#include "app/cli/words.h"

namespace zelkor::cli {

// The line of a patch; nothing where the write was none.
void WriteDetailLines(std::ostream& out, const CommandReport& report, const Words& words);

}  // namespace zelkor::cli
