// What a write's report says beyond its verdict: how many bytes --patch programmed, and the
// marginal bytes of RAPID's phase 2, which the chip may not keep.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli/command_report.h"
#include "app/cli/words.h"

namespace zelkor::cli {

// The line of a patch, then the marginal bytes, the first kMismatchesListed of them, each with
// the pulses it needed; nothing where there is neither.
void WriteDetailLines(std::ostream& out, const CommandReport& report, const Words& words);

// "; but the byte at 0x2345 is marginal: ...": what a write that verified adds to its line when
// it met marginal bytes; empty otherwise.
std::string MarginalNote(const CommandReport& report, const Words& words);

// The first kMismatchesListed marginal bytes, each with address and pulses.
nlohmann::ordered_json MarginalJson(const std::vector<Marginal>& marginal);

}  // namespace zelkor::cli
