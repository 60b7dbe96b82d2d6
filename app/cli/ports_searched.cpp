/*
 * Says the results of a port search. PortName labels a port by its hex base plus any device path.
 * PortLines prints one verdict per port, naming how it was reached and whether the board answered.
 * PortsSearchedWords joins the names of the reached ports into one phrase. All text goes through
 * words' patterns, so the punctuation can follow the words given.
 */
#include "app/cli/ports_searched.h"

#include "app/cli/chip_report.h"
#include "port_access/port_registers.h"

namespace zelkor::cli {

namespace {

constexpr int kBaseDigits = 3;

std::string Result(const SearchedPort& port, const Words& words) {
  // A port that was never opened has no access way and no answer to report.
  if (!port.reached) return words.Text("cannot be opened");
  const std::string access = words.Text(AccessOf(port.way.backend).words);
  return port.answered ? words.Format("{access}, board answered", fmt::arg("access", access))
                       : words.Format("{access}, no answer", fmt::arg("access", access));
}

}  // namespace

std::string PortName(const SearchedPort& port) {
  const std::string base = Hex(port.base, kBaseDigits);
  return port.way.device.empty() ? base : base + " (" + port.way.device + ")";
}

void PortLines(std::ostream& out, const std::vector<SearchedPort>& ports, const Words& words) {
  for (const SearchedPort& port : ports) {
    out << words.Format("{port}: {result}", fmt::arg("port", PortName(port)),
                        fmt::arg("result", Result(port, words)))
        << '\n';
  }
}

std::string PortsSearchedWords(const std::vector<SearchedPort>& ports, const Words& words) {
  std::vector<std::string> names;
  for (const SearchedPort& port : ports) {
    if (port.reached) names.push_back(PortName(port));
  }
  // With no port reached, the phrase names the standard bases. front() below needs kStandardBases
  // to hold at least one base.
  if (names.empty()) {
    for (const std::uint16_t base : kStandardBases) {
      names.push_back(Hex(base, kBaseDigits));
    }
  }
  std::string text = names.front();
  for (std::size_t i = 1; i < names.size(); ++i) {
    // Names A, B, C become "A, B" and then "A, B and C". Two names become "A and B", and a single
    // name is returned as it is.
    text = i + 1 == names.size() ? words.Format("{earlier} and {last}", fmt::arg("earlier", text),
                                                fmt::arg("last", names[i]))
                                 : words.Format("{earlier}, {next}", fmt::arg("earlier", text),
                                                fmt::arg("next", names[i]));
  }
  return text;
}

}  // namespace zelkor::cli
