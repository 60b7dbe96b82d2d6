#include "sim/sim_command_line.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "image/ascii_case.h"
#include "image/number_text.h"
#include "sim/board_fault_names.h"

namespace zelkor::sim {

namespace {

constexpr std::uint32_t kAddressMax = 0xFFFF;  // the larger chip's last address
constexpr unsigned long kMaxWeakPulses = 1000;
constexpr unsigned long kAllBits = 0xFF;

const std::map<std::string, std::optional<EpromType>> kSocketContents{
    {"27c256", EpromType::C27C256}, {"27c512", EpromType::C27C512}, {"none", std::nullopt}};
// The board's three registers fit below the top of the I/O space.
constexpr unsigned long kHighestBase = 0xFFFD;

// A number, decimal or 0x hexadecimal, that fills the whole text and is at most maximum.
std::optional<unsigned long> ParseNumber(const std::string& text, unsigned long maximum) {
  const auto value = ParseUnsignedNumber(text);
  if (!value || *value > maximum) return std::nullopt;
  return static_cast<unsigned long>(*value);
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
      ->transform(CLI::IsMember(choices, [](std::string name) { return AsciiLower(name); }))
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// Any base, as a card's port may have: one other than 0x378 and 0x278 is listed as the kernel
// lists a card's port, /dev/parport0.
CLI::Option* AddBase(CLI::App& app, const std::string& name, std::uint16_t& base,
                     const std::string& description) {
  const auto take = [name, &base](const std::string& text) {
    const std::optional<unsigned long> value = ParseNumber(text, kHighestBase);
    if (!value || *value == 0) {
      throw CLI::ValidationError(name, "not a port address from 0x1 to 0xFFFD: " + text);
    }
    base = static_cast<std::uint16_t>(*value);
  };
  return app.add_option_function<std::string>(name, take, description)
      ->option_text("ADDR")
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

// The form of one kind of trouble's value: ADDR, then N from 1 to maximum after a colon.
struct TroubleForm {
  const char* usage;
  const char* n;  // what N is called
  unsigned long maximum;
  std::optional<unsigned long> byDefault;  // N when ADDR stands alone
};

TroubleForm FormOf(const std::string& option) {
  if (option == "--weak-byte") return {"ADDR:PULSES", "PULSES", kMaxWeakPulses, std::nullopt};
  if (option == "--dead-byte") return {"ADDR or ADDR:BITS", "BITS", kAllBits, kAllBits};
  return {"ADDR:MASK", "MASK", kAllBits, std::nullopt};
}

std::string Limit(unsigned long maximum) {
  return maximum == kAllBits ? "0x01..0xFF" : "1.." + std::to_string(maximum);
}

// ADDR:N's value checked for one kind of trouble; the text that names the wrong part else.
struct Trouble {
  std::uint32_t address = 0;
  unsigned long n = 0;
  std::string error;
};

Trouble ParseTrouble(const std::string& option, const std::string& value) {
  const TroubleForm form = FormOf(option);
  const std::string usage = option + " takes " + form.usage + ", not \"" + value + "\"";
  const auto colon = value.find(':');
  const std::string addressText = value.substr(0, colon);
  const auto address = ParseNumber(addressText, UINT32_MAX);
  if (!address) return {0, 0, usage};
  if (*address > kAddressMax) {
    return {0, 0,
            option + ": the address " + addressText + " lies beyond the last chip address, 0xFFFF"};
  }
  if (colon == std::string::npos) {
    if (!form.byDefault) return {0, 0, usage};
    return {static_cast<std::uint32_t>(*address), *form.byDefault, {}};
  }
  const std::string nText = value.substr(colon + 1);
  const auto n = ParseNumber(nText, ULONG_MAX);
  if (!n || *n == 0 || *n > form.maximum) {
    return {0, 0,
            option + ": " + form.n + " is " + Limit(form.maximum) + ", not \"" + nText + "\""};
  }
  return {static_cast<std::uint32_t>(*address), *n, {}};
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
  const Trouble trouble = ParseTrouble(option, text.substr(0, at));
  if (!trouble.error.empty()) return trouble.error;
  if (option == "--weak-byte") {
    troubles->weakBytes[trouble.address] = static_cast<unsigned>(trouble.n);
  } else if (option == "--dead-byte") {
    troubles->deadBytes[trouble.address] = static_cast<std::uint8_t>(trouble.n);
  } else {
    troubles->flakyBytes[trouble.address] = static_cast<std::uint8_t>(trouble.n);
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
                       "(from a fixed seed, so that every run reads the same).\n"
                       "ADDR is a chip address, e.g. 0x1234; @N after any of these three\n"
                       "gives the trouble to the Nth chip of a production run alone")
          ->option_text("ADDR:MASK[@N]"),
      app.add_flag("--no-board", o.faults.absent, "nothing answers on the port"),
      AddBase(app, "--base", o.base,
              "the port address where the board answers (default 0x378); any other than\n"
              "0x378 and 0x278 is listed as the kernel lists a card's port, /dev/parport0"),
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
