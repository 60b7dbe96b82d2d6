/*
 * Turns zelkor-sim's arguments into a SimOptions, checks them, and builds the simulated board with
 * its chip from them. ParseSimOptions walks the arguments, splits "--option=value", and hands each
 * option that takes a value to ApplyValue, which dispatches to the parsers for chip, base, faults
 * and byte troubles; the first error text ends the parse. Once the walk is over, it checks that an
 * image and any troubles have a chip and that every trouble address fits that chip. AssembleBoard
 * then builds the board, gets the content and the state file's lock through PrepareChip, and
 * inserts the first chip of a ChipSupply. SaveChipState writes that chip's content back at the end
 * of the run.
 */
#include "sim/sim_options.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <system_error>

#include "image/image_file.h"
#include "image/in_out_error.h"
#include "link/chip_geometry.h"

namespace zelkor::sim {

namespace {

// The only two bases --base accepts here, in the exact spellings ParseBase compares against.
constexpr std::uint16_t kFirstBase = 0x378;
constexpr std::uint16_t kSecondBase = 0x278;
// Chip sizes in bytes; 65535, the last address of the larger chip, bounds every trouble address in
// ParseAddressAnd whatever chip is chosen.
constexpr std::uint32_t k27C256Bytes = 32768;
constexpr std::uint32_t k27C512Bytes = 65536;
// Highest PULSES for --weak-byte; zero is refused separately in ApplyTrouble.
constexpr unsigned long kMaxWeakPulses = 1000;
// A production run on the simulated board is a bench test, not a factory.
constexpr unsigned long kMaxChipNumber = 100000;

struct FaultHelp {
  const char* name;
  const char* meaning;
};

// Feeds only the help text; ApplyFault matches names on its own, so a new fault needs an entry in
// both places.
constexpr FaultHelp kFaultHelp[] = {
    {"counter-stuck", "the address counter's feedback line never changes"},
    {"counter-short-cycle", "the address counter skips a position, so its cycle ends early"},
    {"latch-ff-sag", "the data latch fails only when loaded with FF (Q7 drops)"},
    {"latch-q<N>-stuck0", "data latch output Q<N> (N 0..7) stuck low"},
    {"latch-q<N>-stuck1", "data latch output Q<N> (N 0..7) stuck high"},
    {"readback-y<N>-stuck0", "read-back selector output Y<N> (N 0..3) stuck low"},
    {"readback-y<N>-stuck1", "read-back selector output Y<N> (N 0..3) stuck high"},
};

std::uint32_t BytesOf(EpromType type) {
  return type == EpromType::C27C512 ? k27C512Bytes : k27C256Bytes;
}

const char* NameOf(EpromType type) {
  return ChipName(type == EpromType::C27C512 ? Chip::C27C512 : Chip::C27C256);
}

// Faults add up: every --fault applies, on top of the ones before it. An error text for a name
// that is no fault, or for one that contradicts an earlier fault.
std::string ApplyFault(const std::string& name, BoardFaults& faults) {
  // Giving it twice is harmless: the flag is just set again.
  if (name == "latch-ff-sag") {
    faults.latchSagsAtFF = true;
    return {};
  }
  if (name == "counter-stuck" || name == "counter-short-cycle") {
    const CounterFault fault =
        name == "counter-stuck" ? CounterFault::FeedbackStuck : CounterFault::ShortCycle;
    // Repeating the same counter fault is accepted; only the other counter fault is refused, since
    // the board holds one counter fault.
    if (faults.counter != CounterFault::None && faults.counter != fault) {
      return "counter-stuck and counter-short-cycle cannot both be given";
    }
    faults.counter = fault;
    return {};
  }
  // Group 2 is a latch pin's digit, group 3 a selector output's digit, group 4 the level; e.g.
  // "readback-y2-stuck1" leaves group 2 unmatched, reads 2 from group 3 and ORs 0x04 into
  // readbackStuckHigh. Being static, the pattern is compiled once.
  static const std::regex stuckPin("(latch-q([0-7])|readback-y([0-3]))-stuck([01])");
  std::smatch match;
  if (!std::regex_match(name, match, stuckPin))
    return "unknown fault \"" + name + "\" (see --help)";
  const bool high = match[4] == "1";
  const bool latch = match[2].matched;
  // The regex allows only one digit in range, so stoi cannot fail and the shift stays within eight
  // bits.
  const auto bit = static_cast<std::uint8_t>(1u << std::stoi(latch ? match[2] : match[3]));
  std::uint8_t& stuck = latch ? (high ? faults.latchStuckHigh : faults.latchStuckLow)
                              : (high ? faults.readbackStuckHigh : faults.readbackStuckLow);
  const std::uint8_t opposite = latch ? (high ? faults.latchStuckLow : faults.latchStuckHigh)
                                      : (high ? faults.readbackStuckLow : faults.readbackStuckHigh);
  // A pin cannot be stuck at both levels; repeating the same level just sets the same bit again.
  if (opposite & bit) {
    return "\"" + name + "\" contradicts the same pin stuck at the other level";
  }
  stuck |= bit;
  return {};
}

// A number in C notation (0x... hexadecimal, else decimal) that fills the whole text.
std::optional<unsigned long> ParseNumber(const std::string& text, unsigned long maximum) {
  // Empty texts and texts longer than 18 characters are refused before any conversion.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::size_t used = 0;
  try {
    // Base 0 makes stoul read a 0x prefix as hexadecimal and a leading 0 as octal, so "0x1F" gives
    // 31 and "010" gives 8. Requiring used to equal the size refuses trailing text such as "12ab";
    // stoul's exceptions land in the catch below.
    const unsigned long value = std::stoul(text, &used, 0);
    if (used != text.size() || value > maximum) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// ADDR:N, with a default for N when the colon is left out.
std::optional<std::pair<std::uint32_t, unsigned long>> ParseAddressAnd(
    const std::string& value, unsigned long maximum, std::optional<unsigned long> byDefault) {
  const auto colon = value.find(':');
  // Any address up to 0xFFFF passes here; whether it fits the chosen chip is checked in
  // ParseSimOptions once the whole command line is read.
  const auto address = ParseNumber(value.substr(0, colon), k27C512Bytes - 1);
  if (!address) return std::nullopt;
  if (colon == std::string::npos) {
    // Without a colon only a kind with a default is accepted: a dead byte "0x10" becomes (16,
    // 0xFF), while a weak byte "0x10" is refused.
    if (!byDefault) return std::nullopt;
    return std::pair{static_cast<std::uint32_t>(*address), *byDefault};
  }
  // N may be 0 here; each caller refuses a zero itself.
  const auto n = ParseNumber(value.substr(colon + 1), maximum);
  if (!n) return std::nullopt;
  return std::pair{static_cast<std::uint32_t>(*address), *n};
}

// False for a name that is no socket content; none is the empty socket.
bool ParseChip(const std::string& value, std::optional<EpromType>& chip) {
  // Only the all-lower and the all-upper spelling of each chip are recognised.
  if (value == "27c256" || value == "27C256") {
    chip = EpromType::C27C256;
  } else if (value == "27c512" || value == "27C512") {
    chip = EpromType::C27C512;
  } else if (value == "none") {
    chip.reset();
  } else {
    return false;
  }
  return true;
}

std::optional<std::uint16_t> ParseBase(const std::string& value) {
  // Any other spelling or address yields nothing, which ApplyValue turns into an error text.
  if (value == "0x378" || value == "0X378") return kFirstBase;
  if (value == "0x278" || value == "0X278") return kSecondBase;
  return std::nullopt;
}

// A byte's trouble for every chip, or with @N for the Nth chip of a production run alone.
std::string ApplyTrouble(const std::string& option, const std::string& text, SimOptions& o) {
  // Without '@', find gives npos and substr keeps the whole text as ADDR:N.
  const auto at = text.find('@');
  const std::string value = text.substr(0, at);
  std::optional<unsigned long> chipNumber;
  if (at != std::string::npos) {
    chipNumber = ParseNumber(text.substr(at + 1), kMaxChipNumber);
    if (!chipNumber || *chipNumber == 0) {
      return option + ": @N takes a chip number 1.." + std::to_string(kMaxChipNumber) + ", not \"" +
             text + "\"";
    }
  }
  // A null own sends the trouble to the maps for every chip; otherwise operator[] creates the Nth
  // chip's entry on first use. E.g. "0x100:3@2" sets troublesOfChip[2].weakBytes[256] to 3. A
  // later value for the same address replaces the earlier one.
  ChipTroubles* own = chipNumber ? &o.troublesOfChip[static_cast<int>(*chipNumber)] : nullptr;
  if (option == "--weak-byte") {
    const auto weak = ParseAddressAnd(value, kMaxWeakPulses, std::nullopt);
    if (!weak || weak->second == 0) {
      return "--weak-byte takes ADDR:PULSES (pulses 1.." + std::to_string(kMaxWeakPulses) +
             "), not \"" + text + "\"";
    }
    (own ? own->weakBytes : o.weakBytes)[weak->first] = static_cast<unsigned>(weak->second);
  } else if (option == "--dead-byte") {
    // ADDR alone means a mask of 0xFF: no bit of the byte ever clears.
    const auto dead = ParseAddressAnd(value, 0xFF, 0xFF);
    if (!dead || dead->second == 0) {
      return "--dead-byte takes ADDR or ADDR:BITS (a mask 0x01..0xFF), not \"" + text + "\"";
    }
    (own ? own->deadBytes : o.deadBytes)[dead->first] = static_cast<std::uint8_t>(dead->second);
  } else {
    const auto flaky = ParseAddressAnd(value, 0xFF, std::nullopt);
    if (!flaky || flaky->second == 0) {
      return "--flaky-byte takes ADDR:MASK (a mask 0x01..0xFF), not \"" + text + "\"";
    }
    (own ? own->flakyBytes : o.flakyBytes)[flaky->first] = static_cast<std::uint8_t>(flaky->second);
  }
  return {};
}

// Applies one option that takes a value; an error text when the value is wrong.
std::string ApplyValue(const std::string& option, const std::string& value, SimOptions& o) {
  // Only reached for options TakesValue accepts, so the last else branch stands for --trace.
  if (option == "--chip") {
    if (!ParseChip(value, o.chip)) {
      return "--chip takes 27c256, 27c512 or none, not \"" + value + "\"";
    }
  } else if (option == "--base") {
    const auto base = ParseBase(value);
    if (!base) return "--base takes 0x378 or 0x278, not \"" + value + "\"";
    o.base = *base;
  } else if (option == "--fault") {
    return ApplyFault(value, o.faults);
  } else if (option == "--weak-byte" || option == "--dead-byte" || option == "--flaky-byte") {
    return ApplyTrouble(option, value, o);
  } else if (option == "--image") {
    o.imagePath = value;
  } else if (option == "--state") {
    o.statePath = value;
  } else {
    o.tracePath = value;
  }
  return {};
}

// Must list exactly the options ApplyValue handles; one left out here is reported as unknown by
// ParseSimOptions.
bool TakesValue(const std::string& option) {
  return option == "--chip" || option == "--image" || option == "--state" || option == "--trace" ||
         option == "--fault" || option == "--base" || option == "--weak-byte" ||
         option == "--dead-byte" || option == "--flaky-byte";
}

// The system's error text when the error carries an errno value, else the exception's own message.
std::string Reason(const InOutError& error) {
  return error.SystemError() != 0 ? std::strerror(error.SystemError()) : error.what();
}

std::string LoadContent(const std::string& path, const char* what, EpromType type,
                        std::vector<std::uint8_t>& content) {
  const std::string named = std::string(what) + " \"" + path + "\"";
  try {
    ImageFileReader file(path);
    if (!file.IsPlainFile()) return named + " is not a plain file";
    // The size must match the chip exactly: a 32768-byte file with a 27C512 in the socket is
    // refused.
    if (file.Size() != BytesOf(type)) {
      return named + " has " + std::to_string(file.Size()) + " bytes; a " + NameOf(type) +
             " holds exactly " + std::to_string(BytesOf(type));
    }
    content = file.Read(BytesOf(type));
  } catch (const InOutError& error) {
    return named + ": " + Reason(error);
  }
  return {};
}

// The directory that will receive the state file at the end of the run.
std::string CheckStateDirectory(const std::string& statePath) {
  // A bare file name has an empty parent path, so the current directory is checked instead.
  std::filesystem::path directory = std::filesystem::path(statePath).parent_path();
  if (directory.empty()) directory = ".";
  std::error_code error;
  // The error_code form does not throw; a directory that cannot be examined counts as not
  // existing.
  const auto status = std::filesystem::status(directory, error);
  if (!std::filesystem::exists(status)) {
    return "the directory of the state file \"" + statePath + "\" does not exist";
  }
  if (!std::filesystem::is_directory(status)) {
    return "the state file \"" + statePath + "\" is not in a directory";
  }
  return {};
}

std::string WriteState(const std::string& statePath, const std::vector<std::uint8_t>& content) {
  try {
    SaveImageFile(statePath, content);
  } catch (const InOutError& error) {
    return "cannot write the state file \"" + statePath + "\": " + Reason(error);
  }
  return {};
}

// The chip's content and the lock on the state file, or an error text.
std::string PrepareChip(const SimOptions& options, EpromType type,
                        std::vector<std::uint8_t>& content, std::unique_ptr<StateFileLock>& lock) {
  // Three cases: without a state file, the image or the blank content; with an existing state
  // file, it is locked, then read, and the image is ignored; with a missing one, the image is
  // loaded, the new state file written, then locked.
  const std::string& state = options.statePath;
  if (state.empty()) {
    if (options.imagePath.empty()) return {};
    return LoadContent(options.imagePath, "image file", type, content);
  }
  if (std::string error = CheckStateDirectory(state); !error.empty()) return error;
  std::error_code ignored;
  std::string error;
  if (std::filesystem::exists(state, ignored)) {
    // Locked before it is read: another run may be about to write it.
    lock = StateFileLock::Take(state, error);
    if (!lock) return error;
    return LoadContent(state, "state file", type, content);
  }
  if (!options.imagePath.empty()) {
    error = LoadContent(options.imagePath, "image file", type, content);
    if (!error.empty()) return error;
  }
  // Writing first guarantees a file for Take to lock; its content is the image or the 0xFF blank
  // the caller filled in.
  error = WriteState(state, content);
  if (!error.empty()) return error;
  lock = StateFileLock::Take(state, error);
  return error;
}

}  // namespace

ParsedOptions ParseSimOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  SimOptions& o = parsed.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i];
    std::optional<std::string> value;
    // Only arguments starting with "--" are split, at the first '=': "--base=0x278" gives option
    // "--base" and value "0x278".
    if (const auto eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = option.substr(eq + 1);
      option.resize(eq);
    }
    if (option == "--help" || option == "-h") {
      o.help = true;
    } else if (option == "--version") {
      o.version = true;
    } else if (option == "--no-board") {
      o.faults.absent = true;
    } else if (TakesValue(option)) {
      if (!value) {
        if (i + 1 >= args.size()) {
          parsed.error = option + " needs a value";
          return parsed;
        }
        // The next argument is taken as the value whatever it looks like, even one starting with
        // "--".
        value = args[++i];
      }
      parsed.error = ApplyValue(option, *value, o);
      if (!parsed.error.empty()) return parsed;
    } else {
      parsed.error = "unknown option \"" + args[i] + "\" (see --help)";
      return parsed;
    }
  }
  // These checks run after the walk, so --chip may come before or after --image and the trouble
  // options.
  if (!o.chip && !o.imagePath.empty()) parsed.error = "--image needs a chip in the socket";
  const bool troubles = !o.weakBytes.empty() || !o.deadBytes.empty() || !o.flakyBytes.empty() ||
                        !o.troublesOfChip.empty();
  if (!o.chip && troubles) {
    parsed.error = "--weak-byte, --dead-byte and --flaky-byte need a chip in the socket";
  } else if (o.chip) {
    const auto beyond = [&](const auto& bytes) {
      // The maps are ordered by address, so their last key is the highest: with a 27C256, a byte
      // at 0x8000 (32768) lies beyond the chip.
      return !bytes.empty() && bytes.rbegin()->first >= BytesOf(*o.chip);
    };
    const std::string chipName = NameOf(*o.chip);
    if (beyond(o.weakBytes)) parsed.error = "--weak-byte address beyond the " + chipName;
    if (beyond(o.deadBytes)) parsed.error = "--dead-byte address beyond the " + chipName;
    if (beyond(o.flakyBytes)) parsed.error = "--flaky-byte address beyond the " + chipName;
    // Each chip's own troubles are checked against the same chip type as the shared ones.
    for (const auto& [number, own] : o.troublesOfChip) {
      if (beyond(own.weakBytes) || beyond(own.deadBytes) || beyond(own.flakyBytes)) {
        parsed.error = "a byte's address beyond the " + chipName;
      }
    }
  }
  return parsed;
}

std::string SimUsage(const std::string& programName) {
  std::ostringstream text;
  text << "Usage: " << programName << " [options]\n"
       << "The EPROM programmer program driving a simulated board.\n\n"
       << "  --chip 27c256|27c512|none  the chip in the socket (default 27c512, blank)\n"
       << "  --image FILE   the chip's starting content: 32768 or 65536 raw bytes\n"
       << "  --state FILE   chip content read at start if the file exists (instead of --image),\n"
       << "                 else made at start; written back at exit, locked meanwhile\n"
       << "  --trace FILE   write every port access, one per line: time W|R port value\n"
       << "  --fault NAME   give the board a fault (may be repeated):\n";
  for (const FaultHelp& fault : kFaultHelp) {
    char line[128];
    // Names are padded to 22 columns; snprintf cuts a line to at most 127 characters.
    std::snprintf(line, sizeof line, "      %-22s %s\n", fault.name, fault.meaning);
    text << line;
  }
  text << "  --weak-byte ADDR:PULSES  the chip's byte at ADDR needs PULSES short (100 us)\n"
       << "                 programming pulses instead of one (may be repeated)\n"
       << "  --dead-byte ADDR[:BITS]  the chip's byte at ADDR never clears the bits of the\n"
       << "                 mask BITS (default 0xFF: no bit at all; may be repeated)\n"
       << "  --flaky-byte ADDR:MASK  the bits of MASK in the chip's byte at ADDR read at\n"
       << "                 random (from a fixed seed, so that every run reads the same)\n"
       << "                 ADDR is a chip address, e.g. 0x1234; @N after any of these three\n"
       << "                 gives the trouble to the Nth chip of a production run alone\n"
       << "  --no-board     nothing answers on the port\n"
       << "  --base 0x378|0x278  the port address where the board answers (default 0x378)\n"
       << "  --help         this text\n"
       << "  --version      the program's version\n";
  return text.str();
}

AssembledBoard AssembleBoard(const SimOptions& options) {
  AssembledBoard assembled;
  // The board is built even for an empty socket; its address counter starts at position 0.
  assembled.board = std::make_unique<ProgrammerBoard>(options.base, 0, options.faults);
  if (!options.chip) return assembled;
  const EpromType type = *options.chip;
  // A blank EPROM reads all ones, since bits only ever go from 1 to 0.
  std::vector<std::uint8_t> content(BytesOf(type), 0xFF);
  assembled.error = PrepareChip(options, type, content, assembled.stateLock);
  // On error the board and the lock are both dropped, so the caller keeps neither.
  if (!assembled.error.empty()) {
    assembled.board.reset();
    assembled.stateLock.reset();
    return assembled;
  }
  // A session may program chip after chip: the supply's chips keep no record of every access.
  auto chip = SupplyOfChips(options, std::move(content)).Make(1);
  assembled.board->InsertChip(std::move(chip));
  return assembled;
}

ChipSupply SupplyOfChips(const SimOptions& options, std::vector<std::uint8_t> content) {
  // Without a chip in the socket the supply makes 27C512s.
  const EpromType type = options.chip.value_or(EpromType::C27C512);
  return ChipSupply(type, std::move(content),
                    ChipTroubles{options.weakBytes, options.deadBytes, options.flakyBytes},
                    options.troublesOfChip);
}

std::string SaveChipState(ProgrammerBoard& board, const std::string& statePath) {
  const Eprom* chip = board.Chip();
  // With no state file or an empty socket nothing is written, and the empty text reports success.
  if (statePath.empty() || !chip) return {};
  // Replaced whole or not at all: a failure never leaves half a chip.
  return WriteState(statePath, chip->Content());
}

}  // namespace zelkor::sim
