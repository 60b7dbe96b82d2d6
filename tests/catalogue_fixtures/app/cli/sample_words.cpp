// The marked texts of the catalogue checks' self-test: one of each kind of call.
#include "app/cli/words.h"

namespace zelkor::cli {

const char* const kSampleStep = Marked("verifying {address}");

std::string SampleWords(const Words& words, unsigned long count) {
  return words.Text("the chip is blank") +
         words.Format("reading {address}", fmt::arg("address", 1)) +
         words.FormatPlural("{count} byte did not verify", "{count} bytes did not verify", count,
                            fmt::arg("count", count)) +
         words.Format("{{braces}} stay, {name} is a field", fmt::arg("name", "x"));
}

}  // namespace zelkor::cli
