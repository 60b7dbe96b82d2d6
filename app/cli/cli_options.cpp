#include "app/cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <map>

#include "app/cli/exit_codes.h"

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
    "S-record file leaves out are FF.";

// The simulated board's options as given, kept for zelkor-sim's own parser.
struct SimValues {
  bool sim = false;
  std::string image, state, trace, base;
  std::vector<std::string> faults, weakBytes, deadBytes;
  bool noBoard = false;
};

void AddSimOptions(CLI::App& app, SimValues& v) {
  const std::string group = "Simulated board (as zelkor-sim)";
  CLI::Option* sim =
      app.add_flag("--sim", v.sim, "drive a simulated board instead of the parallel port")
          ->group(group);
  const auto simOnly = [&](CLI::Option* option, const char* text) {
    option->needs(sim)->group(group)->option_text(text);
  };
  simOnly(app.add_option("--image", v.image, "the simulated chip's starting content (raw)"),
          "FILE");
  simOnly(app.add_option("--state", v.state,
                         "simulated chip content, read at start if present, written at exit"),
          "FILE");
  simOnly(app.add_option("--trace", v.trace, "write every port access to FILE"), "FILE");
  simOnly(app.add_option("--fault", v.faults, "a board fault (names: zelkor-sim --help)"), "NAME");
  simOnly(app.add_option("--weak-byte", v.weakBytes, "a byte that needs PULSES short pulses"),
          "ADDR:PULSES");
  simOnly(app.add_option("--dead-byte", v.deadBytes, "a byte that never clears the bits BITS"),
          "ADDR[:BITS]");
  simOnly(app.add_flag("--no-board", v.noBoard, "nothing answers on the port"), "");
  simOnly(app.add_option("--base", v.base, "where the board answers (default 0x378)"),
          "0x378|0x278");
}

std::vector<std::string> SimArgs(const SimValues& v, const std::optional<Chip>& chip) {
  std::vector<std::string> args;
  if (chip) args.insert(args.end(), {"--chip", ChipName(*chip)});
  const auto add = [&](const char* option, const std::string& value) {
    if (!value.empty()) args.insert(args.end(), {option, value});
  };
  add("--image", v.image);
  add("--state", v.state);
  add("--trace", v.trace);
  add("--base", v.base);
  for (const auto& fault : v.faults) add("--fault", fault);
  for (const auto& weak : v.weakBytes) add("--weak-byte", weak);
  for (const auto& dead : v.deadBytes) add("--dead-byte", dead);
  if (v.noBoard) args.push_back("--no-board");
  return args;
}

// The checks let every spelling through; the tables hold the lower-case one.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool NeedsChip(const CliRequest& request) {
  if (request.command == Command::Detect) return false;
  return !(request.command == Command::Checksum && !request.file.empty());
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
  std::string chipName, algorithmName = "rapid", formatName;
  const auto oneOf = [](const auto& names) {
    std::vector<std::string> keys;
    for (const auto& entry : names) keys.push_back(entry.first);
    return CLI::IsMember(keys, CLI::ignore_case);
  };
  app.add_option("--chip", chipName, "the chip in the socket (required for the chip commands)")
      ->check(oneOf(kChips))
      ->option_text("27c256|27c512");
  app.add_option("--algorithm", algorithmName, "write algorithm (default rapid)")
      ->check(oneOf(kAlgorithms))
      ->option_text("rapid|normal");
  app.add_flag("--force", request.force,
               "write a chip that is not blank, and answer yes to every question");
  app.add_option("--format", formatName, "image file format (default: by the file's extension)")
      ->check(oneOf(kFormats))
      ->option_text("raw|ihex|srec");
  SimValues sim;
  AddSimOptions(app, sim);

  const auto command = [&](const char* name, Command which, const char* help) {
    CLI::App* sub = app.add_subcommand(name, help);
    sub->callback([&request, which] { request.command = which; });
    return sub;
  };
  command("detect", Command::Detect, "look for the board at 0x378 and 0x278");
  command("blank", Command::Blank, "check that every byte of the chip is FF");
  command("read", Command::Read, "read the chip into FILE")
      ->add_option("FILE", request.file, "image file to write")
      ->required();
  command("write", Command::Write, "program FILE into the chip, then verify every byte")
      ->add_option("FILE", request.file, "image file to program")
      ->required();
  command("verify", Command::Verify, "compare the chip with FILE")
      ->add_option("FILE", request.file, "image file to compare with")
      ->required();
  command("checksum", Command::Checksum, "CRC-32 and byte sum of the chip, or of FILE")
      ->add_option("FILE", request.file, "image file instead of the chip");
  app.require_subcommand(1);

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error, out, err);
    return {std::nullopt, code == 0 ? kExitDone : kExitBadUsage};
  }
  std::optional<Chip> chip;
  if (!chipName.empty()) chip = kChips.at(Lower(chipName));
  request.chip = chip;
  request.algorithm = kAlgorithms.at(Lower(algorithmName));
  if (!formatName.empty()) request.format = kFormats.at(Lower(formatName));
  if (NeedsChip(request) && !request.chip) {
    err << program << ": --chip 27c256|27c512 is required for this command\n";
    return {std::nullopt, kExitBadUsage};
  }
  request.sim = sim.sim;
  request.simArgs = SimArgs(sim, chip);
  return {request, kExitDone};
}

}  // namespace zelkor::cli
