#include "app/cli/production_run.h"

#include <ctime>

#include "app/cli/chip_report.h"
#include "app/cli/exit_codes.h"

namespace zelkor::cli {

namespace {

constexpr const char* kPrompt = "insert the next chip and press Enter (q or end of input stops)";
constexpr const char* kVerified = "done";

bool Stops(const std::optional<std::string>& line) {
  return !line || *line == "q" || *line == "Q";
}

// "2026-12-12T20:40:00Z".
std::string UtcTime(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// A failed chip used no serial number: the next chip gets the same, so its line names it
// only as not used.
std::string ResultLine(int chip, const std::optional<std::uint32_t>& serial,
                       const CommandReport& report) {
  std::string line = "chip " + std::to_string(chip);
  if (report.outcome == kVerified) {
    if (serial) line += ", serial " + std::to_string(*serial);
    line += ": verified";
    if (report.checksums) line += ", CRC-32 " + Hex(report.checksums->crc32, 8);
  } else {
    line += ": failed, " + report.outcome;
    if (report.mismatches)
      line += ", " + std::to_string(report.mismatches->size()) + " bytes differ";
    if (report.message) line += " (" + *report.message + ")";
    if (serial) line += "; no serial used (" + std::to_string(*serial) + " goes to the next chip)";
  }
  return line;
}

nlohmann::ordered_json LogLine(std::chrono::system_clock::time_point when, int chip,
                               const std::optional<std::uint32_t>& serial,
                               const CommandReport& report) {
  const bool verified = report.outcome == kVerified;
  return {{"time", UtcTime(when)},
          {"chip", chip},
          {"serial", serial && verified ? nlohmann::ordered_json(*serial) : nullptr},
          {"serial_unused", serial && !verified ? nlohmann::ordered_json(*serial) : nullptr},
          {"outcome", report.outcome},
          {"mismatches",
           report.mismatches ? nlohmann::ordered_json(report.mismatches->size()) : nullptr},
          {"duration_s", report.duration.count()},
          {"crc32", report.checksums ? nlohmann::ordered_json(report.checksums->crc32) : nullptr}};
}

// A board that is missing or faulty, or an interrupt, ends the run: the next chip would meet
// the same.
bool EndsTheRun(const CommandReport& report) {
  return report.exitCode == kExitBoardFault || report.exitCode == kExitInterrupted;
}

}  // namespace

ProductionSummary RunProduction(const ProductionSetup& setup, std::vector<std::uint8_t> image,
                                const ChipProgrammer& programChip) {
  ProductionSummary summary;
  std::optional<std::uint32_t> serial;
  if (setup.serial) serial = setup.serial->start;
  for (;;) {
    if (setup.prompt) setup.messages << kPrompt << std::endl;
    if (Stops(setup.operatorLines.Next())) break;
    const int chip = ++summary.chips;
    if (serial) WriteSerial(image, *setup.serial, *serial);
    const CommandReport report = programChip(image, chip);
    setup.results << ResultLine(chip, serial, report) << std::endl;
    if (setup.log) *setup.log << LogLine(setup.now(), chip, serial, report).dump() << std::endl;
    if (EndsTheRun(report)) {
      summary.stoppedBy = report.outcome;
      summary.exitCode = report.exitCode;
      break;
    }
    if (report.outcome != kVerified) continue;
    ++summary.verified;
    if (!serial) continue;
    summary.serialsGiven.push_back(*serial);
    if (*serial == SerialLimit(setup.serial->bytes)) {
      summary.stoppedBy = "serial numbers used up";
      break;
    }
    ++*serial;
  }
  if (summary.exitCode == 0 && summary.verified != summary.chips) summary.exitCode = kExitDiffers;
  return summary;
}

void PrintSummary(std::ostream& out, const ProductionSummary& summary) {
  out << "chips: " << summary.chips << ", verified: " << summary.verified
      << ", failed: " << summary.chips - summary.verified;
  if (!summary.serialsGiven.empty()) {
    out << ", serials given: " << summary.serialsGiven.front();
    if (summary.serialsGiven.size() > 1) out << ".." << summary.serialsGiven.back();
  }
  if (summary.stoppedBy) out << "; stopped: " << *summary.stoppedBy;
  out << '\n';
}

nlohmann::ordered_json SummaryJson(const ProductionSummary& summary) {
  return {{"chips", summary.chips},
          {"verified", summary.verified},
          {"failed", summary.chips - summary.verified},
          {"serials", summary.serialsGiven},
          {"stopped_by", summary.stoppedBy ? nlohmann::ordered_json(*summary.stoppedBy) : nullptr}};
}

}  // namespace zelkor::cli
