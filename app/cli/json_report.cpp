#include "app/cli/json_report.h"

#include <algorithm>

#include "app/cli/chip_report.h"
#include "app/cli/exit_codes.h"
#include "app/cli/outcome_names.h"

namespace zelkor::cli {

namespace {

using Json = nlohmann::ordered_json;

template <typename T>
Json OrNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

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

template <typename T>
std::span<const T> FirstListed(const std::vector<T>& all) {
  return std::span<const T>(all).first(std::min(all.size(), kMismatchesListed));
}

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

double Microseconds(std::uint64_t ns) {
  return static_cast<double>(ns) / 1000.0;
}

Json PulseWidthsJson(const PulseFigures& f) {
  Json first = Json::array();
  for (const StretchedPulse& p : f.firstOutside) {
    first.push_back({{"address", p.address}, {"width_us", Microseconds(p.widthNs)}});
  }
  return {{"count", f.count},
          {"window_us", {Microseconds(f.window.lowNs), Microseconds(f.window.highNs)}},
          {"p50_us", Microseconds(f.p50Ns)},
          {"p99_us", Microseconds(f.p99Ns)},
          {"p999_us", Microseconds(f.p999Ns)},
          {"max_us", Microseconds(f.maxNs)},
          {"outside_window", f.outside},
          {"first_outside", first}};
}

Json CountsJson(const CommandReport& r) {
  Json counts = {{"bytes_not_ff", OrNull(r.bytesNotErased)},
                 {"mismatches", nullptr},
                 {"not_erased_bits", nullptr},
                 {"not_programmed_bits", nullptr},
                 {"need_erasure", nullptr},
                 {"unstable", nullptr}};
  if (r.mismatches) {
    const MismatchBitCounts bits = CountMismatchBits(*r.mismatches);
    counts["mismatches"] = r.mismatches->size();
    counts["not_erased_bits"] = bits.notErased;
    counts["not_programmed_bits"] = bits.unprogrammed;
  }
  if (r.needErasure) counts["need_erasure"] = r.needErasure->size();
  if (r.unstable) counts["unstable"] = r.unstable->size();
  return counts;
}

// "write", or "run" for the run before or after any command.
const char* CommandName(const std::optional<Command>& command) {
  if (!command) return "run";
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
  return "unknown";
}

Json AlgorithmJson(const std::optional<WriteAlgorithm>& algorithm) {
  if (!algorithm) return nullptr;
  return *algorithm == WriteAlgorithm::Rapid ? "rapid" : "normal";
}

Json NeedErasureJson(const std::vector<ErasureNeeded>& need) {
  Json addresses = Json::array();
  for (const ErasureNeeded& n : FirstListed(need)) addresses.push_back(n.address);
  return addresses;
}

}  // namespace

nlohmann::ordered_json ToJson(const CommandReport& r) {
  Json json = {{"command", CommandName(r.command)},
               {"chip", OrNull(r.chip)},
               {"algorithm", AlgorithmJson(r.algorithm)},
               {"file", OrNull(r.file)},
               {"outcome", OutcomeName(r.outcome)},
               {"exit_code", ExitCodeOf(r.outcome)},
               {"duration_s", r.duration.count()},
               {"message", OrNull(r.message)},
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
               {"run", r.run ? SummaryJson(*r.run) : Json(nullptr)},
               {"board", nullptr}};
  if (r.board) json["board"] = {{"port", r.board->base}, {"device", OrNull(r.board->device)}};
  if (r.firstNonBlank) {
    json["first_non_blank"] = {{"address", *r.firstNonBlank},
                               {"value", OrNull(r.firstNonBlankValue)}};
  }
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

nlohmann::ordered_json SummaryJson(const ProductionSummary& summary) {
  return {{"chips", summary.chips},
          {"verified", summary.verified},
          {"failed", summary.chips - summary.verified},
          {"serials", summary.serialsGiven},
          {"stopped_by", RunEndName(summary.stoppedBy)}};
}

}  // namespace zelkor::cli
