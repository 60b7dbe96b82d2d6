/*
 * Turns the measured programming-pulse figures into text for the operator. PulseReport gives
 * PulseSummary when every pulse fell inside the window and StretchedPulseWarning otherwise;
 * OverlongPulses is a separate line that is empty when no pulse was overlong. Counts go through
 * Grouped, widths through Microseconds, addresses through Hex, and lists of pulses through
 * PulseList, all inside sentences from Words.
 */
#include "app/shared/pulse_report.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace zelkor {

namespace {

// 100 ns make a tenth of a microsecond, and 10 tenths make a microsecond: widths are shown to one
// decimal.
constexpr std::uint64_t kNanosecondsPerTenthUs = 100;
constexpr std::uint64_t kTenthsPerUs = 10;
constexpr std::uint64_t kDigitsPerGroup = 3;

// 20012 as "20,012".
std::string Grouped(std::uint64_t value) {
  // A comma goes before a digit whenever the digits left from it, itself included, are a multiple
  // of three: for 20012 (five digits), at index 2 three are left, giving "20,012". The comma is
  // fixed and not taken from the words.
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
  // Adding half a tenth (50 ns) before dividing rounds to the nearest tenth, halves upward: 104949
  // ns gives 1049 tenths, "104.9"; 50112300 ns gives 501123 tenths, "50,112.3".
  const std::uint64_t tenths = (ns + kNanosecondsPerTenthUs / 2) / kNanosecondsPerTenthUs;
  std::ostringstream text;
  text << Grouped(tenths / kTenthsPerUs) << '.' << tenths % kTenthsPerUs;
  return text.str();
}

// "100.0–104.9": the unit is the words'. The dash is theirs too: a terminal whose character
// set has none shows its stand-in.
std::string Range(std::uint64_t lowNs, std::uint64_t highNs, const Words& words) {
  return words.Format("{low}–{high}", fmt::arg("low", Microseconds(lowNs)),
                      fmt::arg("high", Microseconds(highNs)));
}

std::string Hex(std::uint32_t address) {
  char text[12];
  // Zero-padded to at least four upper-case digits: 0x1231 stays "0x1231", and 0x12 becomes
  // "0x0012".
  std::snprintf(text, sizeof text, "0x%04X", address);
  return text;
}

// "0x1231 (148.2 µs), 0x1233 (50,112.3 µs) and 12 more": the first of all the pulses counted.
std::string PulseList(const std::vector<StretchedPulse>& first, std::uint64_t all,
                      const Words& words) {
  std::string list;
  for (std::size_t i = 0; i < first.size(); ++i) {
    const StretchedPulse& pulse = first[i];
    if (i > 0) list += ", ";
    list += words.Format("{address} ({width} µs)", fmt::arg("address", Hex(pulse.address)),
                         fmt::arg("width", Microseconds(pulse.widthNs)));
  }
  // When every counted pulse is listed, no tail is added; otherwise the rest are counted: 14
  // pulses with 2 listed gives "and 12 more". The check also keeps the subtraction from going
  // below zero.
  if (all <= first.size()) return list;
  return words.Format("{listed} and {count} more", fmt::arg("listed", list),
                      fmt::arg("count", Grouped(all - first.size())));
}

std::string FirstOutside(const PulseFigures& figures, const Words& words) {
  return PulseList(figures.firstOutside, figures.outside, words);
}

}  // namespace

std::string PulseSummary(const PulseFigures& figures, const Words& words) {
  // With no pulses there is no range to show, so a fixed text replaces the summary.
  if (figures.count == 0) return words.Text("no pulses");
  return words.FormatPlural("{count} pulse, all {range} µs", "{count} pulses, all {range} µs",
                            figures.count, fmt::arg("count", Grouped(figures.count)),
                            fmt::arg("range", Range(figures.minNs, figures.maxNs, words)));
}

std::string StretchedPulseWarning(const PulseFigures& figures, const Words& words) {
  // The range shown here is the window's limits, not the measured minimum and maximum; the longest
  // pulse is maxNs.
  return words.Format(
      "warning: {outside} of {count} pulses were outside {range} µs, the longest {longest} µs; "
      "the first at {first}. The chip was programmed outside its datasheet there and may not "
      "keep those bytes: run at real-time priority on a quiet machine, and verify the chip "
      "again before it is used",
      fmt::arg("outside", Grouped(figures.outside)), fmt::arg("count", Grouped(figures.count)),
      fmt::arg("range", Range(figures.window.lowNs, figures.window.highNs, words)),
      fmt::arg("longest", Microseconds(figures.maxNs)),
      fmt::arg("first", FirstOutside(figures, words)));
}

std::string OverlongPulses(const PulseFigures& figures, const Words& words) {
  // An empty string when nothing was overlong, so the caller can leave the line out.
  if (figures.overlong == 0) return {};
  return words.FormatPlural(
      "{count} pulse lasted {factor} times its width or more: {pulses}",
      "{count} pulses lasted {factor} times their width or more: {pulses}", figures.overlong,
      fmt::arg("count", Grouped(figures.overlong)), fmt::arg("factor", kOverlongFactor),
      fmt::arg("pulses", PulseList(figures.firstOverlong, figures.overlong, words)));
}

std::string PulseReport(const PulseFigures& figures, const Words& words) {
  return figures.AllInside() ? PulseSummary(figures, words) : StretchedPulseWarning(figures, words);
}

}  // namespace zelkor
