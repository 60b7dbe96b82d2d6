// The one line on standard error that tells an operator why the run is not at real-time
// priority and how to allow it. The waits hold their time either way; without the priority,
// other programs can stretch a programming pulse or a settle time far beyond it.
#pragma once

#include <ostream>
#include <string>

#include "link/timing_services.h"

namespace zelkor {

// Says so on out when the thread did not get the time-critical priority it was just given.
// Returns whether it said anything.
bool ReportPriorityRefusal(TimingServices& timing, const std::string& programPath,
                           std::ostream& out);

}  // namespace zelkor
