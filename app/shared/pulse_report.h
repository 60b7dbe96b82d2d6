// The operator's words for a write's pulse figures: one line when every pulse was inside its
// window, otherwise a warning that says how many were not, the longest, the first addresses,
// and what the operator can do about it.
#pragma once

#include <string>

#include "timing/pulse_audit.h"

namespace zelkor {

// "20,012 pulses, all 100.0–104.9 µs"
std::string PulseSummary(const PulseFigures& figures);

// The warning for pulses outside their window, in one line, without the program's name.
std::string StretchedPulseWarning(const PulseFigures& figures);

// The summary when all were inside, else the warning.
std::string PulseReport(const PulseFigures& figures);

}  // namespace zelkor
