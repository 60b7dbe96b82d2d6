// The operator's words for a write's pulse figures: one line when every pulse was inside its
// window, otherwise a warning that says how many were not, the longest, the first addresses,
// and what the operator can do about it. Their numbers read the same in every language.
#pragma once

#include <string>

#include "app/shared/words.h"
#include "timing/pulse_audit.h"

namespace zelkor {

// "20,012 pulses, all 100.0–104.9 µs"
std::string PulseSummary(const PulseFigures& figures, const Words& words);

// The warning for pulses outside their window, in one line, without the program's name.
std::string StretchedPulseWarning(const PulseFigures& figures, const Words& words);

// "1 pulse lasted 10 times its width or more: 0x1231 (2,016,763.0 µs)": the pulses that held
// the chip at programming voltage far beyond its datasheet, for a verdict that must not say
// "verified" without them. Empty when there were none.
std::string OverlongPulses(const PulseFigures& figures, const Words& words);

// The summary when all were inside, else the warning.
std::string PulseReport(const PulseFigures& figures, const Words& words);

}  // namespace zelkor
