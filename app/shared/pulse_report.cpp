#include "app/shared/pulse_report.h"

#include <cstdio>
#include <sstream>

namespace zelkor {

namespace {

constexpr std::uint64_t kNanosecondsPerTenthUs = 100;
constexpr std::uint64_t kTenthsPerUs = 10;
constexpr std::uint64_t kDigitsPerGroup = 3;

// 20012 as "20,012".
std::string Grouped(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % kDigitsPerGroup == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

// Nanoseconds as microseconds with one decimal, rounded: "104.9", "50,112.3".
std::string Microseconds(std::uint64_t ns) {
  const std::uint64_t tenths = (ns + kNanosecondsPerTenthUs / 2) / kNanosecondsPerTenthUs;
  std::ostringstream text;
  text << Grouped(tenths / kTenthsPerUs) << '.' << tenths % kTenthsPerUs;
  return text.str();
}

std::string Range(std::uint64_t lowNs, std::uint64_t highNs) {
  std::ostringstream text;
  text << Microseconds(lowNs) << "–" << Microseconds(highNs) << " µs";
  return text.str();
}

std::string Hex(std::uint32_t address) {
  char text[12];
  std::snprintf(text, sizeof text, "0x%04X", address);
  return text;
}

}  // namespace

std::string PulseSummary(const PulseFigures& figures) {
  if (figures.count == 0) return "no pulses";
  std::ostringstream text;
  text << Grouped(figures.count) << (figures.count == 1 ? " pulse" : " pulses") << ", all "
       << Range(figures.minNs, figures.maxNs);
  return text.str();
}

std::string StretchedPulseWarning(const PulseFigures& figures) {
  std::ostringstream text;
  text << "warning: " << Grouped(figures.outside) << " of " << Grouped(figures.count)
       << " pulses were outside " << Range(figures.window.lowNs, figures.window.highNs)
       << ", the longest " << Microseconds(figures.maxNs) << " µs; the first at ";
  for (std::size_t i = 0; i < figures.firstOutside.size(); ++i) {
    const StretchedPulse& pulse = figures.firstOutside[i];
    text << (i ? ", " : "") << Hex(pulse.address) << " (" << Microseconds(pulse.widthNs) << " µs)";
  }
  if (figures.outside > figures.firstOutside.size()) {
    text << " and " << Grouped(figures.outside - figures.firstOutside.size()) << " more";
  }
  text << ". The chip was programmed outside its datasheet there and may not keep those bytes:"
          " run at real-time priority on a quiet machine, and verify the chip again before it"
          " is used";
  return text.str();
}

std::string PulseReport(const PulseFigures& figures) {
  return figures.AllInside() ? PulseSummary(figures) : StretchedPulseWarning(figures);
}

}  // namespace zelkor
