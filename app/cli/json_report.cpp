/*
 * Builds the machine-readable report of one command as an ordered JSON object whose top-level keys
 * appear in a fixed order. ToJson sets every key first, many of them to null, then fills in the
 * ones the report holds. Helpers turn each part (counts, mismatches, pulse figures, ports,
 * diagnostics, messages) into nested values. Long lists are cut to the first kMismatchesListed
 * entries while the counts keep the full totals. Message texts and system reasons are worded in
 * English through Words::English(), so the JSON reads the same in every locale.
 */
#include "app/cli/json_report.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>

#include "app/cli/chip_report.h"
#include "app/cli/command_outcome.h"
#include "app/cli/file_kind_words.h"
#include "app/cli/ports_searched.h"
#include "app/cli/write_details.h"
#include "line_protocol/line_protocol.h"

namespace zelkor::cli {

namespace {

using Json = nlohmann::ordered_json;

// Writes an explicit null for an absent value, so the key stays present in the object.
template <typename T>
Json OrNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Both, and any value outside the listed cases, gives "both".
const char* KindName(MismatchKind kind) {
  switch (kind) {
    case MismatchKind::NotErased:
      return "not_erased";
    case MismatchKind::Unprogrammed:
      return "not_programmed";
    case MismatchKind::Both:
      break;
  }
  return "both";
}

// A view of at most kMismatchesListed leading elements: a shorter vector is viewed whole, and an
// empty one gives an empty span. The span points into all, so all must outlive it.
template <typename T>
std::span<const T> FirstListed(const std::vector<T>& all) {
  return std::span<const T>(all).first(std::min(all.size(), kMismatchesListed));
}

// Takes the list by value, so sorting by address leaves the report's own order untouched, and the
// entries listed are the lowest addresses. Dominant is null for an empty list; otherwise it is
// counted over every mismatch, not only the listed ones.
Json MismatchesJson(std::vector<ChipMismatch> mismatches) {
  std::sort(mismatches.begin(), mismatches.end(),
            [](const ChipMismatch& a, const ChipMismatch& b) { return a.address < b.address; });
  Json first = Json::array();
  for (const ChipMismatch& m : FirstListed(mismatches)) {
    first.push_back({{"address", m.address},
                     {"expected", m.expected},
                     {"read", m.read},
                     {"not_erased", NotErasedBits(m.expected, m.read)},
                     {"not_programmed", UnprogrammedBits(m.expected, m.read)}});
  }
  return {
      {"dominant", mismatches.empty() ? Json(nullptr)
                                      : Json(KindName(CountMismatchBits(mismatches).Dominant()))},
      {"first", first}};
}

Json UnstableJson(const std::vector<UnstableByte>& unstable) {
  Json list = Json::array();
  for (const UnstableByte& u : FirstListed(unstable)) {
    list.push_back({{"address", u.address}, {"bits", u.bits}, {"values", u.values}});
  }
  return list;
}

// Nanoseconds to fractional microseconds: 1500 ns gives 1.5.
double Microseconds(std::uint64_t ns) {
  return static_cast<double>(ns) / 1000.0;
}

}  // namespace

nlohmann::ordered_json PulseListJson(const std::vector<StretchedPulse>& pulses) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const StretchedPulse& p : pulses) {
    list.push_back({{"address", p.address}, {"width_us", Microseconds(p.widthNs)}});
  }
  return list;
}

namespace {

// The acceptance window becomes a two-element array, [low, high], in microseconds.
Json PulseWidthsJson(const PulseFigures& f) {
  return {{"count", f.count},
          {"window_us", {Microseconds(f.window.lowNs), Microseconds(f.window.highNs)}},
          {"p50_us", Microseconds(f.p50Ns)},
          {"p99_us", Microseconds(f.p99Ns)},
          {"p999_us", Microseconds(f.p999Ns)},
          {"max_us", Microseconds(f.maxNs)},
          {"outside_window", f.outside},
          {"first_outside", PulseListJson(f.firstOutside)},
          {"overlong_from_us", Microseconds(f.overlongFromNs)},
          {"overlong", f.overlong},
          {"first_overlong", PulseListJson(f.firstOverlong)}};
}

// Every key is present, and a count stays null where the report holds no such list, which tells a
// check not done apart from a zero result. The mismatch and bit counts cover the whole list,
// unlike the capped listing.
Json CountsJson(const CommandReport& r) {
  Json counts = {{"bytes_not_ff", OrNull(r.bytesNotErased)},
                 {"mismatches", nullptr},
                 {"not_erased_bits", nullptr},
                 {"not_programmed_bits", nullptr},
                 {"need_erasure", nullptr},
                 {"unstable", nullptr},
                 {"patched", OrNull(r.patched)},
                 {"marginal", nullptr}};
  if (r.mismatches) {
    const MismatchBitCounts bits = CountMismatchBits(*r.mismatches);
    counts["mismatches"] = r.mismatches->size();
    counts["not_erased_bits"] = bits.notErased;
    counts["not_programmed_bits"] = bits.unprogrammed;
  }
  if (r.needErasure) counts["need_erasure"] = r.needErasure->size();
  if (r.unstable) counts["unstable"] = r.unstable->size();
  if (r.marginal) counts["marginal"] = r.marginal->size();
  return counts;
}

// "write"; null where the command line names no command.
Json CommandName(const std::optional<Command>& command) {
  if (!command) return nullptr;
  switch (*command) {
    case Command::Detect:
      return "detect";
    case Command::Blank:
      return "blank";
    case Command::Read:
      return "read";
    case Command::Write:
      return "write";
    case Command::Verify:
      return "verify";
    case Command::Checksum:
      return "checksum";
    case Command::Diag:
      return "diag";
  }
  // A value outside the listed commands gives "unknown" rather than null.
  return "unknown";
}

Json AlgorithmJson(const std::optional<WriteAlgorithm>& algorithm) {
  if (!algorithm) return nullptr;
  return *algorithm == WriteAlgorithm::Rapid ? "rapid" : "normal";
}

// 12.75 where the line protocol's 12 stands for it, the whole volts otherwise.
Json VoltsJson(std::uint8_t volts) {
  constexpr double kVolts12Level = 12.75;
  // kVolts12 becomes the number 12.75; any other level stays an integer, e.g. 5 gives 5.
  return volts == kVolts12 ? Json(kVolts12Level) : Json(volts);
}

template <typename T>
void Put(Json& fields, const char* name, const std::optional<T>& value) {
  // Unlike OrNull, an absent value leaves the key out, so fields holds only what the message
  // carries.
  if (value) fields[name] = *value;
}

// "2026-12-13T20:01:24Z".
std::string UtcText(std::int64_t secondsSinceEpoch) {
  const std::time_t when = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm utc{};
  // Sized by the widest text the sample string shows, a year of -2147483648; if strftime still
  // runs out of room it returns 0 and the fallback below is taken.
  char text[sizeof "-2147483648-12-31T23:59:59Z"];
  if (!::gmtime_r(&when, &utc) ||
      std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0) {
    // When the time cannot be converted or formatted, the plain decimal seconds are returned so
    // that the field is still written; 0 would normally give "1970-01-01T00:00:00Z".
    return std::to_string(secondsSinceEpoch);
  }
  return text;
}

// The chip is written by its name, or null when the earlier run had none.
void EarlierRunFields(Json& fields, const RunRecord& run) {
  fields["port"] = run.base;
  fields["device"] = OrNull(run.device);
  fields["chip"] = run.chip ? Json(ChipName(*run.chip)) : Json(nullptr);
  fields["operation"] = OperationName(run.operation);
  fields["pid"] = run.process.pid;
  fields["began"] = UtcText(run.began);
}

Json FieldsJson(const CliMessage& m) {
  Json fields = Json::object();
  Put(fields, "file", m.file);
  Put(fields, "chip", m.chip);
  Put(fields, "count", m.count);
  Put(fields, "address", m.address);
  Put(fields, "value", m.value);
  Put(fields, "expected", m.expected);
  Put(fields, "earlier", m.earlier);
  Put(fields, "pulses", m.pulses);
  Put(fields, "size", m.size);
  Put(fields, "chip_size", m.chipSize);
  Put(fields, "line", m.line);
  Put(fields, "first", m.first);
  Put(fields, "last", m.last);
  Put(fields, "offset", m.offset);
  if (m.format) fields["format"] = FormatOptionName(*m.format);
  if (m.fileKind) fields["file_kind"] = WordingOf(*m.fileKind).name;
  if (m.rail) fields["rail"] = *m.rail == SupplyRail::Vpp ? "vpp" : "vcc";
  if (m.volts) fields["volts"] = VoltsJson(*m.volts);
  if (m.systemError) {
    fields["errno"] = *m.systemError;
    // The reason is worded in English whatever the user's language, next to the raw errno.
    fields["reason"] = Words::English().SystemText(*m.systemError);
  }
  Put(fields, "io_error", m.ioError);
  // The bytes key appears only when the message carries at least one byte.
  if (!m.bytes.empty()) {
    Json bytes = Json::array();
    for (const AddressValue& b : m.bytes)
      bytes.push_back({{"address", b.address}, {"value", b.value}});
    fields["bytes"] = bytes;
  }
  Put(fields, "detail", m.detail);
  if (m.earlierRun) EarlierRunFields(fields, *m.earlierRun);
  return fields;
}

// The operations' message an outcome is about, where another may follow it: the read that
// names a not-blank chip's lowest byte tells its count after the blank check's verdict.
std::optional<MessageId> DecidingMessageKind(CommandOutcome outcome) {
  // Only a not-blank outcome has a deciding message; every other outcome uses the last message
  // told.
  if (outcome == CommandOutcome::NotBlank) return MessageKind::NotBlank;
  return std::nullopt;
}

// Why the command ended, else the message the operations told that decided the outcome, else
// what they told last; a production run's own reason only, each chip's being in its line.
Json ReportMessageJson(const CommandReport& r) {
  if (r.reason) return MessageJson(*r.reason);
  // A production run, or a command that told nothing, gives a null message once no reason is set.
  if (r.run || r.told.empty()) return nullptr;
  if (const auto deciding = DecidingMessageKind(r.outcome)) {
    // Searches from the end, so the latest message of the deciding kind is taken, e.g. the
    // NotBlank verdict even when a later read told the count.
    const auto found = std::find_if(r.told.rbegin(), r.told.rend(),
                                    [&](const CliMessage& told) { return told.kind == *deciding; });
    if (found != r.told.rend()) return MessageJson(*found);
  }
  return MessageJson(r.told.back());
}

// Each port as the search met it, in its order: enough to pick one for --port.
Json PortsJson(const std::vector<SearchedPort>& ports) {
  Json list = Json::array();
  for (const SearchedPort& port : ports) {
    // An empty device and a backend without an access name both become null rather than empty
    // text.
    const char* access = AccessOf(port.way.backend).name;
    list.push_back({{"base", port.base},
                    {"device", port.way.device.empty() ? Json(nullptr) : Json(port.way.device)},
                    {"access", access != nullptr ? Json(access) : Json(nullptr)},
                    {"reached", port.reached},
                    {"answered", port.answered}});
  }
  return list;
}

// Each check's result, then how far the two automatic checks came.
Json DiagnosticsJson(const DiagnosticsFindings& findings) {
  Json json = Json::object();
  // Keys follow the BoardCheck order, because results is indexed by the enum's value.
  for (std::size_t i = 0; i < kBoardChecks; ++i) {
    json[CheckName(static_cast<BoardCheck>(i))] = ResultName(findings.results[i]);
  }
  json["counter_cycles"] = findings.counterCycles;
  json["latch_passes"] = findings.latchPasses;
  return json;
}

Json NeedErasureJson(const std::vector<ErasureNeeded>& need) {
  Json addresses = Json::array();
  for (const ErasureNeeded& n : FirstListed(need)) addresses.push_back(n.address);
  return addresses;
}

}  // namespace

// Every top-level key is set here, null where it is filled below, so the key order stays fixed:
// ordered_json keeps a key's place when its value is replaced later.
nlohmann::ordered_json ToJson(const CommandReport& r) {
  Json json = {{"command", CommandName(r.command)},
               {"chip", OrNull(r.chip)},
               {"algorithm", AlgorithmJson(r.algorithm)},
               {"file", OrNull(r.file)},
               {"outcome", OutcomeName(r.outcome)},
               {"exit_code", ExitCodeOf(r.outcome)},
               {"duration_s", r.duration.count()},
               {"message", ReportMessageJson(r)},
               {"counts", CountsJson(r)},
               {"first_non_blank", nullptr},
               {"mismatches", r.mismatches ? MismatchesJson(*r.mismatches) : Json(nullptr)},
               {"need_erasure", nullptr},
               {"unstable", r.unstable ? UnstableJson(*r.unstable) : Json(nullptr)},
               {"crc32", nullptr},
               {"sum", nullptr},
               {"pulses", nullptr},
               {"pulse_widths", r.pulseWidths ? PulseWidthsJson(*r.pulseWidths) : Json(nullptr)},
               {"given_up", nullptr},
               {"marginal", r.marginal ? MarginalJson(*r.marginal) : Json(nullptr)},
               {"run", r.run ? SummaryJson(*r.run) : Json(nullptr)},
               {"board", nullptr},
               {"diagnostics", r.diagnostics ? DiagnosticsJson(*r.diagnostics) : Json(nullptr)},
               {"ports", PortsJson(r.searched)},
               {"run_records", Json::array()}};
  // Each run-record note is appended in the report's order to the empty array set above.
  for (const CliMessage& note : r.runRecords) json["run_records"].push_back(MessageJson(note));
  if (r.board) json["board"] = {{"port", r.board->base}, {"device", OrNull(r.board->device)}};
  if (r.firstNonBlank) {
    json["first_non_blank"] = {{"address", *r.firstNonBlank},
                               {"value", OrNull(r.firstNonBlankValue)}};
  }
  // Lists at most kMismatchesListed addresses, while counts.need_erasure holds the full total.
  if (r.needErasure) json["need_erasure"] = NeedErasureJson(*r.needErasure);
  if (r.checksums) {
    json["crc32"] = r.checksums->crc32;
    json["sum"] = r.checksums->sum;
  }
  if (r.pulses) {
    json["pulses"] = {{"normal", r.pulses->normal},
                      {"rapid_phase1", r.pulses->rapidPhase1},
                      {"rapid_phase2", r.pulses->rapidPhase2}};
  }
  if (r.givenUp) {
    json["given_up"] = {{"address", r.givenUp->address},
                        {"expected", r.givenUp->expected},
                        {"read", r.givenUp->read},
                        {"pulses", r.givenUp->pulses}};
  }
  return json;
}

// Gives the message's kind, its fields and its text, always worded in English so the output does
// not change with the locale.
nlohmann::ordered_json MessageJson(const CliMessage& message) {
  return {{"kind", MessageKindName(message.kind)},
          {"fields", FieldsJson(message)},
          {"text", CliText(message, Words::English())}};
}

// failed is derived as chips minus verified: 10 chips with 7 verified give 3.
nlohmann::ordered_json SummaryJson(const ProductionSummary& summary) {
  return {{"chips", summary.chips},
          {"verified", summary.verified},
          {"failed", summary.chips - summary.verified},
          {"serials", summary.serialsGiven},
          {"stopped_by", StopName(summary.stoppedBy)}};
}

}  // namespace zelkor::cli
