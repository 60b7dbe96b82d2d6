// The one line on standard error that tells an operator why the run is not at real-time
// priority and how to allow it. The waits hold their time either way; without the priority,
// other programs can stretch a programming pulse or a settle time far beyond it.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "app/shared/words.h"
#include "timing/real_time_discipline.h"
#include "timing/timing_services.h"

namespace zelkor {

// Says so on out when the thread did not get the time-critical priority it was just given.
// Returns whether it said anything.
bool ReportPriorityRefusal(TimingServices& timing, const std::string& programPath,
                           std::ostream& out);

// Says so on out in words, one line each, when the memory could not be locked
// (memoryLockRefusal says why) or the throttling settings could not be read. Returns whether
// it said anything.
bool ReportRealTimeDiscipline(const std::optional<std::string>& memoryLockRefusal,
                              bool throttleSettingsRead, const std::string& programPath,
                              const Words& words, std::ostream& out);
bool ReportRealTimeDiscipline(const RealTimeDiscipline& discipline, const std::string& programPath,
                              const Words& words, std::ostream& out);

}  // namespace zelkor
