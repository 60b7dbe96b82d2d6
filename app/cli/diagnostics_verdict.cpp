/*
 * Turns the diag command's findings into one line of text. Finding words each check's result,
 * NotRun lists the checks never reached, and Advice names the board parts to inspect after a
 * failed automatic check. DiagnosticsVerdict joins whichever of these apply with semicolons: the
 * counter and latch first, then the two measured checks, which share one phrase when both were
 * shown. Every phrase goes through Words, so the line is in the user's language.
 */
#include "app/cli/diagnostics_verdict.h"

#include <algorithm>
#include <vector>

#include "operations/diagnostics.h"

namespace zelkor::cli {

namespace {

// Each check's name where it was not run or was interrupted.
constexpr const char* kCheckNames[kBoardChecks] = {
    Marked("the counter test"), Marked("the latch test"), Marked("the voltage check"),
    Marked("the delay test")};

// Indexes kCheckNames by the check's enum value, so the array's order must follow BoardCheck's
// order; the caller translates the msgid it returns.
const char* CheckWords(BoardCheck check) {
  return kCheckNames[static_cast<std::size_t>(check)];
}

// What a check that ran came to; nothing for one that did not run.
std::optional<std::string> Finding(const DiagnosticsFindings& f, BoardCheck check,
                                   const Words& words) {
  const CheckResult result = f[check];
  // A check that did not run gets no phrase here; NotRun() names those checks together instead, so
  // no check is named twice.
  if (result == CheckResult::NotRun) return std::nullopt;
  if (result == CheckResult::Interrupted) {
    return words.Format("{check} was interrupted",
                        fmt::arg("check", words.Text(CheckWords(check))));
  }
  switch (check) {
    case BoardCheck::AddressCounter:
      if (result == CheckResult::Passed) return words.Text("address counter passed");
      // The failing cycle is the one after the last completed, clamped to the total: with 3 cycles
      // counted it reports cycle 4, and with all kCounterTestPasses counted it reports the last
      // one rather than one past it.
      return words.Format(
          "address counter failed: it did not come round at the end of cycle {cycle} of "
          "{cycles}",
          fmt::arg("cycle", std::min(f.counterCycles + 1, kCounterTestPasses)),
          fmt::arg("cycles", kCounterTestPasses));
    case BoardCheck::DataLatch:
      if (result == CheckResult::Passed) {
        return words.Text("data latch passed: every value from 00 to FE read back");
      }
      return words.Text("data latch failed: a value loaded into it did not read back");
    // The voltage check is not judged: any result other than NotRun or Interrupted gives this same
    // text.
    case BoardCheck::VoltageLevels:
      return words.Text("the 6 voltage levels were set for you to measure");
    case BoardCheck::DelayTest:
      // The delay test leaves the switch and takes the square-wave text that follows it.
      break;
  }
  return words.Text("the 50 Hz square wave was set for you to measure");
}

// The checks the self test did not come to, in their order.
std::optional<std::string> NotRun(const DiagnosticsFindings& f, const Words& words) {
  std::string names;
  for (std::size_t i = 0; i < kBoardChecks; ++i) {
    // Walks the results in index order, so the names come out in check order, separated by commas,
    // e.g. "not run: the voltage check, the delay test".
    if (f.results[i] != CheckResult::NotRun) continue;
    if (!names.empty()) names += ", ";
    names += words.Text(kCheckNames[i]);
  }
  if (names.empty()) return std::nullopt;
  return words.Format("not run: {checks}", fmt::arg("checks", names));
}

// Where a technician looks for the fault the automatic checks found; nothing without one.
std::optional<std::string> Advice(const DiagnosticsFindings& f, const Words& words) {
  // Only the counter and latch results decide the advice; when both failed, the advice points
  // first at what they share, the cable and the power.
  const bool counter = f[BoardCheck::AddressCounter] == CheckResult::Failed;
  const bool latch = f[BoardCheck::DataLatch] == CheckResult::Failed;
  if (counter && latch) {
    return words.Text(
        "with both failing, check the cable and the board's power first, then the address "
        "counter and the data latch");
  }
  if (counter) {
    return words.Text(
        "check the board's address counter, its clock and feedback lines, the cable and the "
        "board's power");
  }
  if (latch) {
    return words.Text(
        "check the board's data latch (595) and read-back selector (157), their lines, the "
        "cable and the board's power");
  }
  return std::nullopt;
}

bool AnyRan(const DiagnosticsFindings& f) {
  return std::any_of(f.results.begin(), f.results.end(),
                     [](CheckResult result) { return result != CheckResult::NotRun; });
}

}  // namespace

std::optional<std::string> DiagnosticsVerdict(const CommandReport& r, const std::string& program,
                                              const Words& words) {
  // Nothing for a command other than diag, for a report without findings, or for findings where no
  // check ran.
  if (r.command != Command::Diag || !r.diagnostics || !AnyRan(*r.diagnostics)) {
    return std::nullopt;
  }
  const DiagnosticsFindings& f = *r.diagnostics;
  std::vector<std::string> parts;
  for (const BoardCheck check : {BoardCheck::AddressCounter, BoardCheck::DataLatch}) {
    if (auto finding = Finding(f, check, words)) parts.push_back(std::move(*finding));
  }
  // When both measured checks were shown they share one phrase; otherwise each gets its own
  // through Finding, which also covers an interrupted check.
  if (f[BoardCheck::VoltageLevels] == CheckResult::Shown &&
      f[BoardCheck::DelayTest] == CheckResult::Shown) {
    parts.push_back(
        words.Text("the 6 voltage levels and the 50 Hz square wave were set for you to measure"));
  } else {
    for (const BoardCheck check : {BoardCheck::VoltageLevels, BoardCheck::DelayTest}) {
      if (auto finding = Finding(f, check, words)) parts.push_back(std::move(*finding));
    }
  }
  if (auto notRun = NotRun(f, words)) parts.push_back(std::move(*notRun));
  // Advice takes precedence over the safe-state note, so an interrupted run with a failed check
  // gets the advice. An outcome other than Done or Interrupted that has no advice yields no
  // verdict at all.
  if (auto advice = Advice(f, words)) {
    parts.push_back(std::move(*advice));
  } else if (r.outcome == CommandOutcome::Interrupted) {
    parts.push_back(words.Text("the board is left in its safe state"));
  } else if (r.outcome != CommandOutcome::Done) {
    // An end the checks do not explain, such as a board lost at the closing search.
    return std::nullopt;
  }
  std::string line = words.Text("diagnostics: ");
  // Parts follow the prefix, separated by "; ": parts {A, B} give "diagnostics: A; B".
  for (std::size_t i = 0; i < parts.size(); ++i) line += (i > 0 ? "; " : "") + parts[i];
  // Only a Done outcome leaves the line bare; any other outcome, such as a failed check or an
  // interruption, is prefixed with the program name, e.g. "prog: diagnostics: ...".
  return r.outcome == CommandOutcome::Done ? line : program + ": " + line;
}

}  // namespace zelkor::cli
