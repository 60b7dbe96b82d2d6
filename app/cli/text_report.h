// What a zelkor-cli command did, as the text a person reads once it has ended: the results
// (checksums, differences, verdicts) on one stream, refusals and faults on the other, one line
// each after the program's name. The commands only fill the report; this writes it.
#pragma once

#include <ostream>
#include <string>

#include "app/cli/command_report.h"
#include "app/cli/production_run.h"
#include "app/cli/words.h"

namespace zelkor::cli {

struct TextStreams {
  std::ostream& results;  // standard output, or standard error where it carries the JSON
  std::ostream& faults;
  std::string program;
  Words words = Words::English();  // the language the lines are said in
};

void WriteText(const CommandReport& report, const TextStreams& streams);

// A production run's chip as it is done: what its write found, then its line on the results;
// false when the results could not take them.
bool WriteChipText(const ChipDone& chip, const TextStreams& streams);

// The verdict: the last line of a run, on the faults' stream.
void WriteVerdict(const CommandReport& report, const TextStreams& streams);

}  // namespace zelkor::cli
