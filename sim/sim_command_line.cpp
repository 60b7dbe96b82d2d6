#include "sim/sim_command_line.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "sim/board_fault_names.h"

namespace zelkor::sim {

namespace {

constexpr std::uint32_t kAddressMax = 0xFFFF;  // the larger chip's last address
constexpr unsigned long kMaxWeakPulses = 1000;
constexpr unsigned long kAllBits = 0xFF;

const std::map<std::string, std::optional<EpromType>> kSocketContents{
    {"27c256", EpromType::C27C256}, {"27c512", EpromType::C27C512}, {"none", std::nullopt}};
const std::map<std::string, std::uint16_t> kBases{{"0x378", kFirstBoardBase},
                                                  {"0x278", kSecondBoardBase}};

// A number in C notation (0x... hexadecimal, else decimal) that fills the whole text.
std::optional<unsigned long> ParseNumber(const std::string& text, unsigned long maximum) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::size_t used = 0;
  try {
    const unsigned long value = std::stoul(text, &used, 0);
    if (used != text.size() || value > maximum) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// ADDR:N with N from 1 to maximum, or ADDR alone when N has a default.
std::optional<std::pair<std::uint32_t, unsigned long>> ParseAddressAnd(
    const std::string& value, unsigned long maximum, std::optional<unsigned long> byDefault) {
  const auto colon = value.find(':');
  const auto address = ParseNumber(value.substr(0, colon), kAddressMax);
  if (!address) return std::nullopt;
  const auto n =
      colon == std::string::npos ? byDefault : ParseNumber(value.substr(colon + 1), maximum);
  if (!n || *n == 0) return std::nullopt;
  return std::pair{static_cast<std::uint32_t>(*address), *n};
}

// A repeatable option whose every value goes through add, which answers an error text; the
// first error refuses the command line.
CLI::Option* AddEach(CLI::App& app, const std::string& name,
                     std::function<std::string(const std::string&)> add,
                     const std::string& description) {
  const auto addAll = [name, add = std::move(add)](const std::vector<std::string>& values) {
    for (const std::string& value : values) {
      if (std::string error = add(value); !error.empty()) throw CLI::ValidationError(error);
    }
  };
  // One value to each occurrence, as zelkor-sim has always read them.
  return app.add_option_function<std::vector<std::string>>(name, addAll, description)
      ->allow_extra_args(false);
}

// A choice among names in any spelling, the last one given counting.
template <typename Value, typename Target>
CLI::Option* AddChoice(CLI::App& app, const std::string& name,
                       const std::map<std::string, Value>& choices, Target& target,
                       const std::string& description) {
  const auto take = [&choices, &target](const std::string& chosen) { target = choices.at(chosen); };
  return app.add_option_function<std::string>(name, take, description)
      ->transform(CLI::IsMember(choices, CLI::ignore_case))
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

CLI::Option* AddFile(CLI::App& app, const std::string& name, std::string& path,
                     const std::string& description) {
  return app.add_option(name, path, description)
      ->option_text("FILE")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// A production run on the simulated board is a bench test, not a factory.
constexpr unsigned long kMaxChipNumber = 100000;

// ADDR:N's value checked for one kind of trouble; nothing when it is wrong.
std::optional<std::pair<std::uint32_t, unsigned long>> ParseTrouble(const std::string& option,
                                                                    const std::string& value) {
  if (option == "--weak-byte") return ParseAddressAnd(value, kMaxWeakPulses, std::nullopt);
  if (option == "--dead-byte") return ParseAddressAnd(value, kAllBits, kAllBits);
  return ParseAddressAnd(value, kAllBits, std::nullopt);
}

std::string TroubleUsage(const std::string& option) {
  if (option == "--weak-byte") {
    return "--weak-byte takes ADDR:PULSES (pulses 1.." + std::to_string(kMaxWeakPulses) + ")";
  }
  if (option == "--dead-byte") return "--dead-byte takes ADDR or ADDR:BITS (a mask 0x01..0xFF)";
  return "--flaky-byte takes ADDR:MASK (a mask 0x01..0xFF)";
}

// A byte's trouble for every chip, or with @N for the Nth chip of a production run alone.
std::string AddTrouble(const std::string& option, const std::string& text, SimOptions& o) {
  const auto at = text.find('@');
  ChipTroubles* troubles = &o.everyChip;
  if (at != std::string::npos) {
    const auto chipNumber = ParseNumber(text.substr(at + 1), kMaxChipNumber);
    if (!chipNumber || *chipNumber == 0) {
      return option + ": @N takes a chip number 1.." + std::to_string(kMaxChipNumber) + ", not \"" +
             text + "\"";
    }
    troubles = &o.troublesOfChip[static_cast<int>(*chipNumber)];
  }
  const auto trouble = ParseTrouble(option, text.substr(0, at));
  if (!trouble) return TroubleUsage(option) + ", not \"" + text + "\"";
  const auto [address, n] = *trouble;
  if (option == "--weak-byte") {
    troubles->weakBytes[address] = static_cast<unsigned>(n);
  } else if (option == "--dead-byte") {
    troubles->deadBytes[address] = static_cast<std::uint8_t>(n);
  } else {
    troubles->flakyBytes[address] = static_cast<std::uint8_t>(n);
  }
  return {};
}

CLI::Option* AddTroubleOption(CLI::App& app, const std::string& option, SimOptions& o,
                              const std::string& description) {
  return AddEach(
      app, option, [&o, option](const std::string& value) { return AddTrouble(option, value, o); },
      description);
}

}  // namespace

std::vector<CLI::Option*> AddBoardOptions(CLI::App& app, SimOptions& o) {
  return {
      AddFile(app, "--image", o.imagePath, "the chip's starting content: 32768 or 65536 raw bytes"),
      AddFile(app, "--state", o.statePath,
              "chip content read at start if the file exists (instead of --image),\n"
              "else made at start; written back at exit, locked meanwhile"),
      AddFile(app, "--trace", o.tracePath,
              "write every port access, one per line: time W|R port value"),
      AddEach(
          app, "--fault", [&o](const std::string& name) { return AddNamedFault(name, o.faults); },
          "give the board a fault (may be repeated; zelkor-sim --help names them)")
          ->option_text("NAME"),
      AddTroubleOption(app, "--weak-byte", o,
                       "the chip's byte at ADDR needs PULSES short (100 us) programming pulses\n"
                       "instead of one (may be repeated)")
          ->option_text("ADDR:PULSES[@N]"),
      AddTroubleOption(app, "--dead-byte", o,
                       "the chip's byte at ADDR never clears the bits of the mask BITS\n"
                       "(default 0xFF: no bit at all; may be repeated)")
          ->option_text("ADDR[:BITS][@N]"),
      AddTroubleOption(app, "--flaky-byte", o,
                       "the bits of MASK in the chip's byte at ADDR read at random\n"
                       "(from a fixed seed, so that every run reads the same)\n"
                       "ADDR is a chip address, e.g. 0x1234; @N after any of these three\n"
                       "gives the trouble to the Nth chip of a production run alone")
          ->option_text("ADDR:MASK[@N]"),
      app.add_flag("--no-board", o.faults.absent, "nothing answers on the port"),
      AddChoice(app, "--base", kBases, o.base,
                "the port address where the board answers (default 0x378)")
          ->option_text("0x378|0x278"),
  };
}

void AddSimOptions(CLI::App& app, SimOptions& o) {
  AddChoice(app, "--chip", kSocketContents, o.chip,
            "the chip in the socket (default 27c512, blank)")
      ->option_text("27c256|27c512|none");
  AddBoardOptions(app, o);
  app.footer("Faults for --fault NAME:\n" + FaultNameList());
}

}  // namespace zelkor::sim
