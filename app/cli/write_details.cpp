/*
 * Turns a write's report into what it says beyond its verdict: how many bytes --patch programmed,
 * and the marginal bytes RAPID's phase 2 found. WriteDetailLines prints these as lines,
 * MarginalNote gives the suffix for the verdict line, and MarginalJson gives the list for the JSON
 * object. Both lists stop at kMismatchesListed entries.
 */
#include "app/cli/write_details.h"

#include <algorithm>

#include "app/cli/chip_report.h"
#include "operations/write_verify.h"

namespace zelkor::cli {

namespace {

void PatchLine(std::ostream& out, int patched, const Words& words) {
  out << words.FormatPlural("--patch: {count} byte programmed; the others held the image already",
                            "--patch: {count} bytes programmed; the others held the image already",
                            static_cast<unsigned long>(patched), fmt::arg("count", patched))
      << '\n';
}

void MarginalLines(std::ostream& out, const std::vector<Marginal>& marginal, const Words& words) {
  out << words.FormatPlural(
             "{count} marginal byte, which needed more than {limit} added pulses to read back "
             "right:",
             "{count} marginal bytes, each of which needed more than {limit} added pulses to read "
             "back right:",
             marginal.size(), fmt::arg("count", marginal.size()),
             fmt::arg("limit", kMarginalAbovePulses))
      << '\n';
  // The heading counts every marginal byte; only the first kMismatchesListed are listed after it.
  const std::size_t listed = std::min(marginal.size(), kMismatchesListed);
  for (std::size_t i = 0; i < listed; ++i) {
    const Marginal& m = marginal[i];
    out << "  "
        << words.FormatPlural("{address}: {pulses} added pulse", "{address}: {pulses} added pulses",
                              static_cast<unsigned long>(m.pulses),
                              fmt::arg("address", Hex(m.address, 4)), fmt::arg("pulses", m.pulses))
        << '\n';
  }
}

}  // namespace

void WriteDetailLines(std::ostream& out, const CommandReport& r, const Words& words) {
  // The patch line is printed only when the report has a patched count, which the write sets only
  // for --patch.
  if (r.patched) PatchLine(out, *r.patched, words);
  if (r.marginal && !r.marginal->empty()) MarginalLines(out, *r.marginal, words);
}

std::string MarginalNote(const CommandReport& r, const Words& words) {
  if (!r.marginal || r.marginal->empty()) return {};
  // The front entry is the lowest address, because ReportMarginal sorts the list by address before
  // the report reaches here.
  const std::string first = Hex(r.marginal->front().address, 4);
  const std::size_t count = r.marginal->size();
  // A single byte gets wording with no count. Larger counts go through the plural forms.
  if (count == 1) {
    return words.Format(
        "; but the byte at {address} is marginal: a chip with marginal bytes may not keep them",
        fmt::arg("address", first));
  }
  return words.FormatPlural(
      "; but {count} byte is marginal, the first at {address}: a chip with marginal bytes may "
      "not keep them",
      "; but {count} bytes are marginal, the first at {address}: a chip with marginal bytes may "
      "not keep them",
      count, fmt::arg("count", count), fmt::arg("address", first));
}

nlohmann::ordered_json MarginalJson(const std::vector<Marginal>& marginal) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // The list is capped as the text list is, so the object lists no more bytes than the lines do.
  const std::size_t listed = std::min(marginal.size(), kMismatchesListed);
  for (std::size_t i = 0; i < listed; ++i) {
    list.push_back({{"address", marginal[i].address}, {"pulses", marginal[i].pulses}});
  }
  return list;
}

}  // namespace zelkor::cli
