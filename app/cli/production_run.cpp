#include "app/cli/production_run.h"

#include <cerrno>
#include <ctime>
#include <nlohmann/json.hpp>

#include "app/cli/chip_report.h"
#include "app/cli/command_outcome.h"
#include "app/cli/json_report.h"
#include "app/cli/write_details.h"
#include "line_protocol/termination.h"

namespace zelkor::cli {

namespace {

// The next chip, by its number and the serial it will get where the run gives serials.
std::string Prompt(const Words& words, int chip, const std::optional<std::uint32_t>& serial) {
  if (serial) {
    return words.Format(
        "insert chip {number}, serial {serial}, and press Enter (q or end of input stops)",
        fmt::arg("number", chip), fmt::arg("serial", *serial));
  }
  return words.Format("insert chip {number} and press Enter (q or end of input stops)",
                      fmt::arg("number", chip));
}

std::string Heading(const Words& words, int chip, const std::optional<std::uint32_t>& serial) {
  if (serial) {
    return words.Format("-- chip {number}, serial {serial} --", fmt::arg("number", chip),
                        fmt::arg("serial", *serial));
  }
  return words.Format("-- chip {number} --", fmt::arg("number", chip));
}

// What the operator's answer to the prompt ends, if anything; a termination signal ends the
// run wherever it lands, also while the run waits.
std::optional<RunStop> EndBeforeChip(const std::optional<std::string>& line,
                                     ProductionSummary& summary) {
  if (TerminationRequested()) {
    summary.failure = CliMessage{CliMessageKind::InterruptedWaiting};
    return CommandOutcome::Interrupted;
  }
  if (!line) return RunEnd::EndOfInput;
  if (*line == "q" || *line == "Q") return RunEnd::Quit;
  return std::nullopt;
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

nlohmann::ordered_json LogLine(std::chrono::system_clock::time_point when, int chip,
                               const std::optional<std::uint32_t>& serial,
                               const CommandReport& report) {
  const bool verified = report.outcome == CommandOutcome::Done;
  // Pulses far beyond the datasheet, where a clock measured them.
  const std::optional<PulseFigures>& pulses = report.pulseWidths;
  return {{"time", UtcTime(when)},
          {"chip", chip},
          {"serial", serial && verified ? nlohmann::ordered_json(*serial) : nullptr},
          {"serial_unused", serial && !verified ? nlohmann::ordered_json(*serial) : nullptr},
          {"outcome", OutcomeName(report.outcome)},
          {"mismatches",
           report.mismatches ? nlohmann::ordered_json(report.mismatches->size()) : nullptr},
          {"duration_s", report.duration.count()},
          {"crc32", report.checksums ? nlohmann::ordered_json(report.checksums->crc32) : nullptr},
          // The same number as the chip's line shows it, for a search of the log.
          {"crc32_hex",
           report.checksums ? nlohmann::ordered_json(Hex(report.checksums->crc32, 8)) : nullptr},
          {"overlong_pulses", pulses ? nlohmann::ordered_json(pulses->overlong) : nullptr},
          {"first_overlong", pulses ? PulseListJson(pulses->firstOverlong) : nullptr},
          // Bytes that RAPID wrote only after more pulses than a sound cell needs.
          {"marginal", report.marginal ? nlohmann::ordered_json(report.marginal->size()) : nullptr},
          {"first_marginal", report.marginal ? MarginalJson(*report.marginal) : nullptr}};
}

// The chip shown on the results, and its line in the log; what ends the run when either fails.
std::optional<CommandOutcome> RecordChip(const ProductionSetup& setup, const ChipDone& chip,
                                         const std::string& logLine, ProductionSummary& summary) {
  errno = 0;
  const bool shown = !setup.showChip || setup.showChip(chip);
  const int resultsError = errno;
  // A closed output never costs the chip its log line.
  if (setup.log) {
    if (std::optional<CliMessage> failed = setup.log(logLine)) {
      summary.failure = std::move(failed);
      return TerminationRequested() ? CommandOutcome::Interrupted : CommandOutcome::LogFailed;
    }
  }
  if (!shown) {
    CliMessage failure{CliMessageKind::ResultsNotWritten};
    if (resultsError != 0) failure.systemError = resultsError;
    summary.failure = failure;
    return CommandOutcome::OutputFailed;
  }
  return std::nullopt;
}

}  // namespace

ProductionSummary RunProduction(const ProductionSetup& setup, std::vector<std::uint8_t> image,
                                const ChipProgrammer& programChip) {
  ProductionSummary summary;
  std::optional<std::uint32_t> serial;
  if (setup.serial) serial = setup.serial->start;
  for (;;) {
    if (setup.prompts) {
      *setup.prompts << Prompt(setup.words, summary.chips + 1, serial) << std::endl;
    }
    if (const auto end = EndBeforeChip(setup.operatorLines.Next(), summary)) {
      summary.stoppedBy = *end;
      break;
    }
    const int chip = ++summary.chips;
    if (setup.heading) setup.heading(Heading(setup.words, chip, serial));
    if (serial) WriteSerial(image, *setup.serial, *serial);
    const CommandReport report = programChip(image, chip);
    const bool verified = report.outcome == CommandOutcome::Done;
    if (verified) {
      ++summary.verified;
      if (serial) summary.serialsGiven.push_back(*serial);
    }
    const auto recordEnd = RecordChip(setup, {chip, serial, report},
                                      LogLine(setup.now(), chip, serial, report).dump(), summary);
    if (EndsEveryChip(report.outcome)) {
      summary.stoppedBy = report.outcome;
      break;
    }
    if (recordEnd) {
      summary.stoppedBy = *recordEnd;
      break;
    }
    if (!verified || !serial) continue;
    if (*serial == SerialLimit(setup.serial->bytes)) {
      summary.stoppedBy = RunEnd::SerialsUsedUp;
      break;
    }
    ++*serial;
  }
  return summary;
}

}  // namespace zelkor::cli
