#include "app/cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <map>

#include "app/cli/exit_codes.h"
#include "app/shared/program_info.h"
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
    "S-record file leaves out are FF.";

// zelkor-sim's own board options, which mean something only on the simulated board.
void AddSimOptions(CLI::App& app, CliRequest& request) {
  const std::string group = "Simulated board (as zelkor-sim)";
  CLI::Option* sim =
      app.add_flag("--sim", request.sim, "drive a simulated board instead of the parallel port")
          ->group(group);
  for (CLI::Option* option : sim::AddBoardOptions(app, request.simBoard)) {
    option->needs(sim)->group(group);
  }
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
  std::string version = VersionText(program);
  version.pop_back();  // the parser ends the text with its own line feed
  app.set_version_flag("--version", version, "the program's version and licence");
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
  AddSimOptions(app, request);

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
  if (chip) request.simBoard.chip = sim::EpromTypeOf(*chip);
  return {request, kExitDone};
}

}  // namespace zelkor::cli
