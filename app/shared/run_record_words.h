// What a run says of the run records it found or could not keep, one line each, in words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/shared/run_record_files.h"
#include "app/shared/words.h"

namespace zelkor {

// The earlier run that was killed while it had programming voltage on the board.
std::string KilledRunLine(const RunRecord& record, const Words& words);
std::string RecordTroubleLine(const RecordTrouble& trouble, const Words& words);

// "2026-12-13 21:01:24", in the local time zone.
std::string LocalTimeText(std::int64_t secondsSinceEpoch);
// "0x378 (/dev/parport0)", "0x278".
std::string PortText(std::uint16_t base, const std::optional<std::string>& device);

}  // namespace zelkor
