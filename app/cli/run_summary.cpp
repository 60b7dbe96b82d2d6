#include "app/cli/run_summary.h"

#include <array>

namespace zelkor::cli {

namespace {

constexpr std::array<const char*, 3> kRunEndNames{"quit", "end_of_input", "serials_used_up"};
static_assert(static_cast<std::size_t>(RunEnd::SerialsUsedUp) + 1 == kRunEndNames.size(),
              "every end has its name");

}  // namespace

const char* StopName(const RunStop& stop) {
  if (const auto* outcome = std::get_if<CommandOutcome>(&stop)) return OutcomeName(*outcome);
  return kRunEndNames[static_cast<std::size_t>(std::get<RunEnd>(stop))];
}

CommandOutcome RunOutcome(const ProductionSummary& summary) {
  if (const auto* outcome = std::get_if<CommandOutcome>(&summary.stoppedBy)) return *outcome;
  // A run that programmed no chip did not do what it was started for.
  if (summary.chips == 0) return CommandOutcome::NoChips;
  return summary.verified == summary.chips ? CommandOutcome::Done : CommandOutcome::ChipsFailed;
}

}  // namespace zelkor::cli
