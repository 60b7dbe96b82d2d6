#include "app/cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <map>

#include "app/cli/exit_codes.h"
#include "app/shared/program_info.h"
#include "image/number_text.h"
#include "sim/sim_command_line.h"

namespace zelkor::cli {

namespace {

const std::map<std::string, Chip> kChips{{"27c256", Chip::C27C256}, {"27c512", Chip::C27C512}};
const std::map<std::string, WriteAlgorithm> kAlgorithms{{"rapid", WriteAlgorithm::Rapid},
                                                        {"normal", WriteAlgorithm::Normal}};
const std::map<std::string, ImageFormat> kFormats{
    {"raw", ImageFormat::Raw}, {"ihex", ImageFormat::IntelHex}, {"srec", ImageFormat::SRecord}};

constexpr const char* kFooter =
    "Exit codes: 0 done (and verified), 1 the chip differs, is not blank or cannot be\n"
    "programmed, 2 bad usage or a bad image file, 3 no board found or the board is faulty,\n"
    "4 interrupted.\n"
    "Image files: raw (exactly the chip's size), Intel HEX (.hex .ihx .ihex .mcs) and\n"
    "S-record (.srec .s19 .s28 .s37 .mot .s), by extension or --format; bytes a HEX or\n"
    "S-record file leaves out are FF.\n"
    "Numbers are decimal, or hexadecimal after 0x; a leading 0 does not make one octal\n"
    "(010 is ten).\n"
    "Messages from the board and the chip operations are in Russian, as in the window.";

constexpr const char* kCommandNames = "detect, blank, read, write, verify, checksum, diag";
constexpr int kMaxPasses = 100;

// zelkor-sim's own board options, which mean something only on the simulated board.
void AddSimOptions(CLI::App& app, CliRequest& request, bool& emptySocket) {
  const std::string group = "Simulated board (as zelkor-sim)";
  CLI::Option* sim =
      app.add_flag("--sim", request.sim, "drive a simulated board instead of the parallel port")
          ->group(group);
  std::vector<CLI::Option*> options = sim::AddBoardOptions(app, request.simBoard);
  // A flag has no value to show; without a text of its own CLI11 puts its "Needs" there.
  options.push_back(
      app.add_flag("--empty-socket", emptySocket, "no chip in the socket, as diag wants")
          ->option_text(" "));
  for (CLI::Option* option : options) option->needs(sim)->group(group);
}

// The checks let every spelling through; the tables hold the lower-case one.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool NeedsChip(const CliRequest& request) {
  if (request.command == Command::Detect || request.command == Command::Diag) return false;
  return !(request.command == Command::Checksum && !request.file.empty());
}

}  // namespace

namespace {

// What the options give before they are checked and turned into the request.
struct OptionValues {
  std::string chip, algorithm = "rapid", format, offset, fill, lane, serial;
  bool force = false;
};

CLI::Validator OneOf(const auto& names) {
  std::vector<std::string> keys;
  for (const auto& entry : names) keys.push_back(entry.first);
  return CLI::IsMember(keys, CLI::ignore_case);
}

// Declared on the program and again on each command they serve, so that they may stand on
// either side of the command and that the command's own --help lists them.
void AddChipOption(CLI::App& app, OptionValues& v) {
  app.add_option("--chip", v.chip, "the chip in the socket (required for the chip commands)")
      ->check(OneOf(kChips))
      ->option_text("27c256|27c512");
}

void AddFormatOption(CLI::App& app, OptionValues& v) {
  app.add_option("--format", v.format, "image file format (default: by the file's extension)")
      ->check(OneOf(kFormats))
      ->option_text("raw|ihex|srec");
}

void AddWriteOptions(CLI::App& app, OptionValues& v) {
  app.add_option("--algorithm", v.algorithm, "write algorithm (default rapid)")
      ->check(OneOf(kAlgorithms))
      ->option_text("rapid|normal");
  app.add_flag("--force", v.force,
               "write a chip that is not blank, and answer yes to every question");
}

void AddPlacementOptions(CLI::App& app, OptionValues& v) {
  const std::string group = "Placing the file in the chip";
  app.add_option("--offset", v.offset, "add N to every file address (negative allowed)")
      ->option_text("N")
      ->group(group);
  app.add_option("--fill", v.fill, "the bytes the file leaves out (default 0xFF)")
      ->option_text("BYTE")
      ->group(group);
  app.add_option("--lane", v.lane, "every M-th byte from byte K: 0/2 and 1/2 for a 16-bit pair")
      ->option_text("K/M")
      ->group(group);
}

// The placement the options give; the error text for a bad one.
std::string ReadPlacement(const OptionValues& v, ImagePlacement& placement) {
  constexpr long long kMaxOffset = 0xFFFFFFFFLL;
  if (!v.offset.empty()) {
    const auto offset = ParseSignedNumber(v.offset);
    if (!offset || *offset < -kMaxOffset || *offset > kMaxOffset) {
      return "--offset takes a number of bytes, e.g. 0x8000 or -0x10000, not \"" + v.offset + "\"";
    }
    placement.offset = *offset;
  }
  if (!v.fill.empty()) {
    const auto fill = ParseUnsignedNumber(v.fill);
    if (!fill || *fill > 0xFF) {
      return "--fill takes a byte, 0 to 0xFF, not \"" + v.fill + "\"";
    }
    placement.fill = static_cast<std::uint8_t>(*fill);
  }
  if (!v.lane.empty()) {
    const ParsedLane lane = ParseLane(v.lane);
    if (!lane.lane) return lane.error;
    placement.lane = lane.lane;
  }
  return {};
}

// What to say of a word the command line did not expect.
std::string ExtraText(const CLI::App& app, const std::string& program, const std::string& word) {
  const bool option = word.rfind('-', 0) == 0;
  if (!app.get_subcommands().empty()) {
    const std::string command = app.get_subcommands().front()->get_name();
    return (option ? "unknown option \"" : "unexpected \"") + word + "\"; see " + program + " " +
           command + " --help";
  }
  return (option ? "unknown option \"" : "unknown command \"") + word + "\"; the commands are " +
         kCommandNames + " (" + program + " --help)";
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::string& program, const std::vector<std::string>& args,
                                   std::ostream& out, std::ostream& err) {
  CLI::App app{
      "Blank check, read, write and verify 27C256 and 27C512 EPROMs on the "
      "parallel-port programmer board.",
      program};
  app.footer(kFooter);
  app.fallthrough();
  CliRequest request;
  std::string version = VersionText(program);
  version.pop_back();  // the parser ends the text with its own line feed
  app.set_version_flag("--version", version, "the program's version and licence");
  OptionValues values;
  app.add_flag("--json", request.json,
               "print one JSON object on standard output at the end; reports go to standard "
               "error");
  AddChipOption(app, values);
  AddWriteOptions(app, values);
  AddFormatOption(app, values);
  bool emptySocket = false;
  AddSimOptions(app, request, emptySocket);

  const auto command = [&](const char* name, Command which, const char* help) {
    CLI::App* sub = app.add_subcommand(name, help);
    sub->callback([&request, which] { request.command = which; });
    return sub;
  };
  command("detect", Command::Detect, "look for the board at 0x378 and 0x278");
  command("diag", Command::Diag,
          "the board diagnostics with an empty socket, Enter after each message");
  CLI::App* blank = command("blank", Command::Blank, "check that every byte of the chip is FF");
  AddChipOption(*blank, values);
  CLI::App* read = command("read", Command::Read, "read the chip into FILE");
  read->add_option("FILE", request.file, "image file to write")->required();
  read->add_option("--passes", request.passes,
                   "read the chip N times and list the bytes that differ between the passes")
      ->option_text("N")
      ->check(CLI::Range(1, kMaxPasses));
  read->add_flag("--force", values.force, "overwrite FILE where it exists");
  CLI::App* write =
      command("write", Command::Write, "program FILE into the chip, then verify every byte");
  write->add_option("FILE", request.file, "image file to program")->required();
  AddWriteOptions(*write, values);
  const std::string run = "Production run";
  CLI::Option* repeat =
      write->add_flag("--repeat", request.repeat, "chip after chip, each after Enter (q stops)")
          ->group(run);
  write->add_option("--log", request.logPath, "append a JSON line per chip to LOG")
      ->option_text("LOG")
      ->needs(repeat)
      ->group(run);
  write
      ->add_option("--serial", values.serial,
                   "a serial number at ADDR, lowest byte first in BYTES (1-4, default 2), "
                   "counting up for each chip that verifies; the image's bytes there must be FF "
                   "(left out of a HEX or S-record file, FF in a raw one)")
      ->option_text("ADDR:START[:BYTES]")
      ->group(run);
  CLI::App* verify = command("verify", Command::Verify, "compare the chip with FILE");
  verify->add_option("FILE", request.file, "image file to compare with")->required();
  CLI::App* checksum =
      command("checksum", Command::Checksum, "CRC-32 and byte sum of the chip, or of FILE");
  checksum->add_option("FILE", request.file, "image file instead of the chip");
  for (CLI::App* fileCommand : {read, write, verify, checksum}) {
    AddChipOption(*fileCommand, values);
    AddFormatOption(*fileCommand, values);
  }
  for (CLI::App* placed : {write, verify, checksum}) AddPlacementOptions(*placed, values);
  // Checked below, so that a word that is no command is named as such.
  app.require_subcommand(0, 1);
  app.allow_extras();

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    // Help and the version are the parser's to print; a refusal is a line of ours.
    if (error.get_exit_code() == 0) {
      app.exit(error, out, err);
      return {std::nullopt, kExitDone};
    }
    err << program << ": " << error.what() << '\n';
    return {std::nullopt, kExitBadUsage};
  }
  if (const std::vector<std::string> extra = app.remaining(); !extra.empty()) {
    err << program << ": " << ExtraText(app, program, extra.front()) << '\n';
    return {std::nullopt, kExitBadUsage};
  }
  if (app.get_subcommands().empty()) {
    err << program << ": a command is required: " << kCommandNames << " (" << program
        << " --help)\n";
    return {std::nullopt, kExitBadUsage};
  }
  if (!values.chip.empty()) request.chip = kChips.at(Lower(values.chip));
  request.algorithm = kAlgorithms.at(Lower(values.algorithm));
  request.force = values.force;
  if (!values.format.empty()) request.format = kFormats.at(Lower(values.format));
  if (const std::string bad = ReadPlacement(values, request.placement); !bad.empty()) {
    err << program << ": " << bad << '\n';
    return {std::nullopt, kExitBadUsage};
  }
  if (!values.serial.empty()) {
    const ParsedSerialField serial = ParseSerialField(values.serial);
    if (!serial.field) {
      err << program << ": " << serial.error << '\n';
      return {std::nullopt, kExitBadUsage};
    }
    request.serial = serial.field;
  }
  if (NeedsChip(request) && !request.chip) {
    err << program << ": --chip 27c256|27c512 is required for this command\n";
    return {std::nullopt, kExitBadUsage};
  }
  if (emptySocket) {
    request.simBoard.chip.reset();
  } else if (request.chip) {
    request.simBoard.chip = sim::EpromTypeOf(*request.chip);
  }
  return {request, kExitDone};
}

bool AsksForJson(const std::vector<std::string>& args) {
  // --json alone, as CLI11 reads it: before any "--", also as --json=VALUE.
  CLI::App scan;
  scan.set_help_flag();
  scan.allow_extras();
  bool json = false;
  scan.add_flag("--json", json);
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    scan.parse(reversed);
  } catch (const CLI::ParseError&) {
    return true;  // only --json can be wrong here, so it was given, with a value CLI11 refuses
  }
  return json;
}

}  // namespace zelkor::cli
