/*
 * Builds the zelkor-cli command line with CLI11 and turns what it parses into a CliRequest, with
 * the help and refusals in the user's words. The options are added to the program and again to
 * each command they serve, and all of them write into one shared OptionValues as plain strings.
 * After parsing, FillRequest checks those strings and moves them into the request. A refusal
 * prints "program: why" to the error stream and returns the bad-usage exit code, along with the
 * command and chip named so far. AsksForJson scans the arguments on its own for --json alone,
 * through a separate CLI11 app.
 */
#include "app/cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>

#include "app/cli/command_outcome.h"
#include "app/cli/help_formatter.h"
#include "app/cli/words.h"
#include "app/shared/program_info.h"
#include "image/ascii_case.h"
#include "image/number_text.h"
#include "sim/sim_command_line.h"

namespace zelkor::cli {

namespace {

// Keys are lower case; options are looked up after AsciiLower, so "27C256" matches too.
const std::map<std::string, Chip> kChips{{"27c256", Chip::C27C256}, {"27c512", Chip::C27C512}};
const std::map<std::string, WriteAlgorithm> kAlgorithms{{"rapid", WriteAlgorithm::Rapid},
                                                        {"normal", WriteAlgorithm::Normal}};
const std::map<std::string, ImageFormat> kFormats{
    {"raw", ImageFormat::Raw}, {"ihex", ImageFormat::IntelHex}, {"srec", ImageFormat::SRecord}};

// The exit codes listed here are meant to agree with the codes the commands return.
constexpr const char* kFooter = Marked(
    "Exit codes: 0 done (and verified), 1 the chip differs, is not blank or cannot be\n"
    "programmed, 2 bad usage or a bad image file, 3 no board found, the board is faulty or\n"
    "the port --port names cannot be used, 4 interrupted.\n"
    "Image files: raw (exactly the chip's size), Intel HEX (.hex .ihx .ihex .mcs) and\n"
    "S-record (.srec .s19 .s28 .s37 .mot .s), by extension or --format; bytes a HEX or\n"
    "S-record file leaves out are FF.\n"
    "Numbers are decimal, or hexadecimal after 0x; a leading 0 does not make one octal\n"
    "(010 is ten).");

// The same seven names as the keys of kCommands, written in the order the help presents them.
constexpr const char* kCommandNames = "detect, blank, read, write, verify, checksum, diag";
const std::map<std::string, Command> kCommands{
    {"detect", Command::Detect}, {"blank", Command::Blank},   {"read", Command::Read},
    {"write", Command::Write},   {"verify", Command::Verify}, {"checksum", Command::Checksum},
    {"diag", Command::Diag}};
// The upper limit for --passes, which is also named in its refusal.
constexpr int kMaxPasses = 100;

// zelkor-sim's own board options, which mean something only on the simulated board. Their
// descriptions are the simulated board's, said here in the user's words.
void AddSimOptions(CLI::App& app, CliRequest& request, bool& emptySocket, const Words& words) {
  // Every option added below is placed in this group, together with --sim.
  const std::string group =
      words.Text("Simulated board (as zelkor-sim; the other options here need --sim)");
  CLI::Option* sim =
      app.add_flag("--sim", request.sim,
                   words.Text("drive a simulated board instead of the parallel port"))
          ->group(group);
  // Their English descriptions are looked up as catalogue keys, so the wording set by
  // sim::AddBoardOptions must match the catalogue for a translation to be found.
  std::vector<CLI::Option*> options = sim::AddBoardOptions(app, request.simBoard);
  for (CLI::Option* option : options) {
    option->description(words.Text(option->get_description().c_str()));
  }
  options.push_back(app.add_flag(
      "--empty-socket", emptySocket,
      words.Text("no chip in the socket: it reads FF throughout, as a real empty one")));
  // Each simulated-board option needs --sim, so giving one alone raises a RequiresError, which
  // UnmetNeed then names.
  for (CLI::Option* option : options) option->needs(sim)->group(group);
}

// Detect and diag never need a chip, and checksum needs none when it is given FILE. Every other
// command needs one, so a blank check or a read without --chip is refused.
bool NeedsChip(const CliRequest& request) {
  if (request.command == Command::Detect || request.command == Command::Diag) return false;
  return !(request.command == Command::Checksum && !request.file.empty());
}

// Blank, checksum, detect and diag can run without FILE; checksum then works on the chip instead.
bool NeedsFile(const CliRequest& request) {
  return request.command == Command::Read || request.command == Command::Write ||
         request.command == Command::Verify;
}

// What the options give before they are checked and turned into the request.
struct OptionValues {
  // The algorithm starts as "rapid", so FillRequest's map lookup always finds a key even when
  // --algorithm is not given.
  std::string chip, algorithm = "rapid", format, offset, fill, lane, serial, passes, port;
  bool force = false;
  bool patch = false;
};

// A value that is none of the names, in the user's words; CLI11 puts the option's name first.
CLI::Validator OneOf(const auto& names, const Words& words) {
  std::string choices;
  for (const auto& entry : names) choices += (choices.empty() ? "" : ", ") + entry.first;
  return CLI::Validator(
      [&names, &words, choices](std::string& value) -> std::string {
        // An empty return accepts the value; the case is ignored, so the later .at() lookups on
        // the lowered value find it.
        if (names.count(AsciiLower(value))) return {};
        return words.Format("\"{value}\" is none of {choices}", fmt::arg("value", value),
                            fmt::arg("choices", choices));
      },
      "");
}

// Declared on the program and again on each command they serve, so that they may stand on
// either side of the command and that the command's own --help lists them.
void AddChipOption(CLI::App& app, OptionValues& v, const Words& words) {
  // The validator limits the value to the keys of kChips.
  app.add_option("--chip", v.chip,
                 words.Text("the chip in the socket (required for the chip commands)"))
      ->check(OneOf(kChips, words))
      ->option_text("27c256|27c512");
}

void AddPortOption(CLI::App& app, OptionValues& v, const Words& words) {
  // No check runs here; ParsePortChoice reads the value later, in FillRequest.
  app.add_option("--port", v.port,
                 words.Text("search this port alone: /dev/parportN, parportN or its base address "
                            "(default: 0x378, 0x278, then every other port the kernel lists)"))
      ->option_text("PORT");
}

// The validator limits the value to the keys of kFormats.
void AddFormatOption(CLI::App& app, OptionValues& v, const Words& words) {
  app.add_option("--format", v.format,
                 words.Text("image file format (default: by the file's extension)"))
      ->check(OneOf(kFormats, words))
      ->option_text("raw|ihex|srec");
}

void AddWriteOptions(CLI::App& app, OptionValues& v, const Words& words) {
  // Added to the program and to write, so both bind the same OptionValues fields.
  app.add_option("--algorithm", v.algorithm, words.Text("write algorithm (default rapid)"))
      ->check(OneOf(kAlgorithms, words))
      ->option_text("rapid|normal");
  // The same field as read's --force, which has its own description on that command.
  app.add_flag("--force", v.force,
               words.Text("write a chip that is not blank, and answer yes to every question"));
  // Only the flag is stored here; FillRequest copies it into the request without any check against
  // --force.
  app.add_flag("--patch", v.patch,
               words.Text("over a chip that holds a complete earlier write, program only the "
                          "bytes that differ from FILE (no --force needed); every byte is "
                          "verified"));
}

void AddPlacementOptions(CLI::App& app, OptionValues& v, const Words& words) {
  const std::string group = words.Text("Placing the file in the chip");
  // Kept as text here and checked in ReadPlacement.
  app.add_option("--offset", v.offset, words.Text("add N to every file address (negative allowed)"))
      ->option_text("N")
      ->group(group);
  // Kept as text here and checked in ReadPlacement.
  app.add_option("--fill", v.fill, words.Text("the bytes the file leaves out (default 0xFF)"))
      ->option_text("BYTE")
      ->group(group);
  // Kept as text here and checked in ReadPlacement.
  app.add_option("--lane", v.lane,
                 words.Text("every M-th byte from byte K: 0/2 and 1/2 for a 16-bit pair"))
      ->option_text("K/M")
      ->group(group);
}

// The placement the options give; the refusal for a bad one.
std::string ReadPlacement(const OptionValues& v, ImagePlacement& placement, const Words& words) {
  // Offsets are allowed up to 32 bits either way: "-0x10000" is accepted, while "0x100000000" is
  // refused.
  constexpr long long kMaxOffset = 0xFFFFFFFFLL;
  // The first bad option stops the checks, but fields already read are left in placement, so a
  // refused --fill still leaves --offset set.
  if (!v.offset.empty()) {
    const auto offset = ParseSignedNumber(v.offset);
    if (!offset || *offset < -kMaxOffset || *offset > kMaxOffset) {
      return words.Format(
          "--offset takes a number of bytes, e.g. 0x8000 or -0x10000, not \"{value}\"",
          fmt::arg("value", v.offset));
    }
    placement.offset = *offset;
  }
  if (!v.fill.empty()) {
    const auto fill = ParseUnsignedNumber(v.fill);
    // 0xFF is accepted and 0x100 is refused.
    if (!fill || *fill > 0xFF) {
      return words.Format("--fill takes a byte, 0 to 0xFF, not \"{value}\"",
                          fmt::arg("value", v.fill));
    }
    placement.fill = static_cast<std::uint8_t>(*fill);
  }
  if (!v.lane.empty()) {
    // ParseLane returns an empty result for text it refuses, which is what the check below tests.
    placement.lane = ParseLane(v.lane);
    if (!placement.lane) {
      return words.Format("--lane takes K/M with M 2 or 4 and K below M, not \"{value}\"",
                          fmt::arg("value", v.lane));
    }
  }
  return {};
}

std::string SerialRefusal(const ParsedSerialField& parsed, const std::string& text,
                          const Words& words) {
  // Only the three errors that know more get a line of their own; NotAField and None fall through
  // to the general form.
  switch (parsed.error) {
    case SerialFieldError::ByteCount:
      return words.Format("--serial: BYTES is 1 to 4, not {bytes}",
                          fmt::arg("bytes", parsed.bytes));
    case SerialFieldError::StartTooWide:
      return words.FormatPlural("--serial: the start number does not fit in {bytes} byte",
                                "--serial: the start number does not fit in {bytes} bytes",
                                parsed.bytes, fmt::arg("bytes", parsed.bytes));
    case SerialFieldError::AddressBeyond:
      return words.Text("--serial: the address is beyond any chip");
    case SerialFieldError::NotAField:
    case SerialFieldError::None:
      break;
  }
  return words.Format("--serial takes ADDR:START[:BYTES], not \"{value}\"",
                      fmt::arg("value", text));
}

// --passes N, 1 to kMaxPasses; the refusal otherwise.
std::string ReadPasses(const std::string& text, int& passes, const Words& words) {
  // With no --passes given, the value already in passes stays as it is.
  if (text.empty()) return {};
  const auto n = ParseUnsignedNumber(text);
  // 0 and 101 are refused; 1 and 100 are accepted.
  if (!n || *n < 1 || *n > kMaxPasses) {
    return words.Format("--passes takes a number from 1 to {max}, not \"{value}\"",
                        fmt::arg("max", kMaxPasses), fmt::arg("value", text));
  }
  passes = static_cast<int>(*n);
  return {};
}

// What to say of a word the command line did not expect.
std::string ExtraText(const CLI::App& app, const std::string& program, const std::string& word,
                      const Words& words) {
  // Starts-with test: the word counts as an option when its first character is '-'.
  const bool option = word.rfind('-', 0) == 0;
  // Once a command was met, the hint points to that command's help; before one, the unknown word
  // is taken as a command name.
  if (!app.get_subcommands().empty()) {
    const std::string command = app.get_subcommands().front()->get_name();
    const auto said = option ? Marked("unknown option \"{word}\"; see {program} {command} --help")
                             : Marked("unexpected \"{word}\"; see {program} {command} --help");
    return words.Format(said, fmt::arg("word", word), fmt::arg("program", program),
                        fmt::arg("command", command));
  }
  const auto said =
      option ? Marked("unknown option \"{word}\"; the commands are {commands} ({program} --help)")
             : Marked("unknown command \"{word}\"; the commands are {commands} ({program} --help)");
  return words.Format(said, fmt::arg("word", word), fmt::arg("commands", kCommandNames),
                      fmt::arg("program", program));
}

// An option given without the one it needs, such as --image without --sim, in the program
// and the command it ran.
std::string UnmetNeed(const CLI::App& app, const Words& words) {
  // Looks at the program's options first and then the command's, so the first unmet need found is
  // the one reported.
  std::vector<const CLI::App*> apps{&app};
  for (const CLI::App* sub : app.get_subcommands()) apps.push_back(sub);
  for (const CLI::App* each : apps) {
    for (const CLI::Option* option : each->get_options()) {
      if (option->count() == 0) continue;
      // Only an option that was given is considered; one that was given and whose needed option
      // was not gives, for example, "--log needs --repeat".
      for (const CLI::Option* need : option->get_needs()) {
        if (need->count() > 0) continue;
        return words.Format("{option} needs {needed}", fmt::arg("option", option->get_name()),
                            fmt::arg("needed", need->get_name()));
      }
    }
  }
  return {};
}

// CLI11's refusal in the user's words where zelkor-cli knows what went wrong; CLI11's own
// English detail otherwise.
std::string ParseRefusal(const CLI::App& app, const CLI::ParseError& error, const Words& words) {
  // OneOf has already worded this refusal, and CLI11 adds the option name in front of it.
  if (dynamic_cast<const CLI::ValidationError*>(&error)) return error.what();
  if (dynamic_cast<const CLI::RequiresError*>(&error)) {
    // An empty result means no unmet need was found, so the general line below carries CLI11's own
    // detail.
    if (std::string need = UnmetNeed(app, words); !need.empty()) return need;
  }
  return words.Format("the command line is not understood: {detail}",
                      fmt::arg("detail", error.what()));
}

// The help in the user's words; the commands share the program's formatter and take its group
// for their own --help flag.
void SayHelpInWords(CLI::App& app, const Words& words) {
  // Each command created after this takes the program's formatter, which is why this runs before
  // AddCommands.
  app.formatter(HelpFormatter(words));
  app.option_defaults()->group(words.Text("Options"));
  app.set_help_flag("-h,--help", words.Text("print this help message and exit"));
}

void AddCommands(CLI::App& app, CliRequest& request, OptionValues& values, const Words& words) {
  // Each command's callback records it in the request, so request.command is set only when the
  // parser meets that command.
  const auto command = [&](const char* name, const char* help) {
    const Command which = kCommands.at(name);
    CLI::App* sub = app.add_subcommand(name, words.Text(help));
    sub->group(words.Text("Commands"));
    sub->get_help_ptr()->group(words.Text("Options"));
    // which is captured by value, since the lambda outlives this call.
    sub->callback([&request, which] { request.command = which; });
    return sub;
  };
  // Detect and diag take only --port, which is added at the end.
  CLI::App* detect = command(
      "detect", Marked("look for the board on every parallel port, or the one --port names, and "
                       "list the ports tried"));
  CLI::App* diag = command(
      "diag", Marked("the board diagnostics with an empty socket, Enter after each message"));
  CLI::App* blank = command("blank", Marked("check that every byte of the chip is FF"));
  AddChipOption(*blank, values, words);
  CLI::App* read = command("read", Marked("read the chip into FILE"));
  read->add_option("FILE", request.file, words.Text("image file to write"));
  // Only read takes --passes, so this is the only place ReadPasses gets a value from.
  read->add_option("--passes", values.passes,
                   words.Text("read the chip N times and list the bytes that differ between "
                              "the passes"))
      ->option_text("N");
  // Bound to the same field as write's --force flag.
  read->add_flag("--force", values.force, words.Text("overwrite FILE where it exists"));
  CLI::App* write = command("write", Marked("program FILE into the chip, then verify every byte"));
  write->add_option("FILE", request.file, words.Text("image file to program"));
  AddWriteOptions(*write, values, words);
  const std::string run = words.Text("Production run");
  CLI::Option* repeat = write
                            ->add_flag("--repeat", request.repeat,
                                       words.Text("chip after chip, each after Enter (q stops)"))
                            ->group(run);
  // --log needs --repeat, so a log without a production run raises a RequiresError, which
  // UnmetNeed turns into its line.
  write->add_option("--log", request.logPath, words.Text("append a JSON line per chip to LOG"))
      ->option_text("LOG")
      ->needs(repeat)
      ->group(run);
  write
      ->add_option("--serial", values.serial,
                   words.Text("a serial number at ADDR, lowest byte first in BYTES (1-4, default "
                              "2), counting up for each chip that verifies; the image's bytes "
                              "there must be FF (left out of a HEX or S-record file, FF in a raw "
                              "one)"))
      ->option_text("ADDR:START[:BYTES]")
      ->group(run);
  CLI::App* verify = command("verify", Marked("compare the chip with FILE"));
  verify->add_option("FILE", request.file, words.Text("image file to compare with"));
  CLI::App* checksum = command("checksum", Marked("CRC-32 and byte sum of the chip, or of FILE"));
  checksum->add_option("FILE", request.file, words.Text("image file instead of the chip"));
  // Added to each command as well as to the program, so --chip and --format may come before or
  // after the command.
  for (CLI::App* fileCommand : {read, write, verify, checksum}) {
    AddChipOption(*fileCommand, values, words);
    AddFormatOption(*fileCommand, values, words);
  }
  // Read is left out, since a file that is read out of the chip is not placed.
  for (CLI::App* placed : {write, verify, checksum}) {
    AddPlacementOptions(*placed, values, words);
  }
  for (CLI::App* onBoard : {detect, diag, blank, read, write, verify, checksum}) {
    AddPortOption(*onBoard, values, words);
  }
}

// The command the parser met, also where it refused the line later.
std::optional<Command> NamedCommand(const CLI::App& app) {
  // The name is always a key of kCommands, since AddCommands creates every command from that map.
  if (app.get_subcommands().empty()) return std::nullopt;
  return kCommands.at(app.get_subcommands().front()->get_name());
}

// The chip the last --chip names, on the program or its command, whether or not its checks ran
// before the refusal; none where it names no chip.
std::optional<Chip> NamedChip(const CLI::App& app) {
  // The program comes before its command, so a --chip given on the command overrides one given on
  // the program.
  std::vector<const CLI::App*> apps{&app};
  for (const CLI::App* sub : app.get_subcommands()) apps.push_back(sub);
  std::optional<Chip> named;
  for (const CLI::App* each : apps) {
    const CLI::Option* option = each->get_option_no_throw("--chip");
    // results() holds the raw strings, so this also works after a refusal that came before the
    // checks ran.
    if (option == nullptr || option->results().empty()) continue;
    const auto chip = kChips.find(AsciiLower(option->results().back()));
    // An unknown name clears any chip found earlier, so "--chip 27c256 read --chip x" names no
    // chip.
    named = chip == kChips.end() ? std::nullopt : std::optional<Chip>(chip->second);
  }
  return named;
}

// The options' values checked and put into the request; the refusal otherwise.
std::string FillRequest(const OptionValues& values, bool emptySocket, CliRequest& request,
                        const Words& words) {
  // These .at() calls cannot throw, because the OneOf checks have already accepted each value.
  if (!values.chip.empty()) request.chip = kChips.at(AsciiLower(values.chip));
  request.algorithm = kAlgorithms.at(AsciiLower(values.algorithm));
  request.force = values.force;
  request.patch = values.patch;
  if (!values.format.empty()) request.format = kFormats.at(AsciiLower(values.format));
  // The value checks come before the chip requirement, so a bad --passes is reported before a
  // missing --chip.
  if (std::string bad = ReadPasses(values.passes, request.passes, words); !bad.empty()) {
    return bad;
  }
  if (std::string bad = ReadPlacement(values, request.placement, words); !bad.empty()) {
    return bad;
  }
  if (!values.port.empty()) {
    request.port = ParsePortChoice(values.port);
    if (!request.port) {
      return words.Format(
          "--port takes /dev/parportN, parportN or a base address such as 0xdc00, not \"{value}\"",
          fmt::arg("value", values.port));
    }
    // The text as given is kept next to the parsed choice.
    request.portGiven = values.port;
  }
  if (!values.serial.empty()) {
    const ParsedSerialField serial = ParseSerialField(values.serial);
    // Without a field, the parse error chooses the refusal's wording.
    if (!serial.field) return SerialRefusal(serial, values.serial, words);
    request.serial = serial.field;
  }
  if (NeedsChip(request) && !request.chip) {
    return words.Text("--chip 27c256|27c512 is required for this command");
  }
  // An empty socket leaves the simulated board with no chip, whatever --chip says; otherwise the
  // board's chip follows --chip.
  if (emptySocket) {
    request.simBoard.chip.reset();
  } else if (request.chip) {
    request.simBoard.chip = sim::EpromTypeOf(*request.chip);
  }
  return {};
}

}  // namespace

// Returns a request only on success. Help and --version return no request with the done code, and
// every refusal returns the bad-usage code.
ParsedCommandLine ParseCommandLine(const std::string& program, const std::vector<std::string>& args,
                                   std::ostream& out, std::ostream& err, const Words& words) {
  CLI::App app{words.Text("Blank check, read, write and verify 27C256 and 27C512 EPROMs on the "
                          "parallel-port programmer board."),
               program};
  // Done before any option or command is added, so all of them take the translated groups and
  // formatter.
  SayHelpInWords(app, words);
  app.footer(words.Text(kFooter));
  // Lets an option given after the command fall back to the program when the command does not know
  // it.
  app.fallthrough();
  CliRequest request;
  std::string version = VersionText(program);
  version.pop_back();  // the parser ends the text with its own line feed
  app.set_version_flag("--version", version, words.Text("print the program's version and licence"));
  OptionValues values;
  app.add_flag("--json", request.json,
               words.Text("print one JSON object on standard output at the end; reports go to "
                          "standard error"));
  AddChipOption(app, values, words);
  AddWriteOptions(app, values, words);
  AddFormatOption(app, values, words);
  AddPortOption(app, values, words);
  bool emptySocket = false;
  AddSimOptions(app, request, emptySocket, words);
  AddCommands(app, request, values, words);
  // Checked below, so that a word that is no command is named as such.
  app.require_subcommand(0, 1);
  // Unknown words are kept in remaining() instead of raising an error, so ExtraText can name the
  // first one.
  app.allow_extras();

  // The refusal still reports whatever command and chip the parser got to.
  const auto refuse = [&](const std::string& why) {
    err << program << ": " << why << '\n';
    return ParsedCommandLine{std::nullopt, kExitBadUsage, NamedCommand(app), NamedChip(app), why};
  };
  // CLI11's vector overload of parse takes the arguments in reverse order and consumes them from
  // the back.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    // Help and the version are the parser's to print; a refusal is a line of ours.
    if (error.get_exit_code() == 0) {
      // app.exit prints the help or version text to out.
      app.exit(error, out, err);
      return {std::nullopt, kExitDone};
    }
    return refuse(ParseRefusal(app, error, words));
  }
  // Checked only once the parse has succeeded; only the first unexpected word is named.
  if (const std::vector<std::string> extra = app.remaining(); !extra.empty()) {
    return refuse(ExtraText(app, program, extra.front(), words));
  }
  if (app.get_subcommands().empty()) {
    return refuse(words.Format("a command is required: {commands} ({program} --help)",
                               fmt::arg("commands", kCommandNames), fmt::arg("program", program)));
  }
  // Checked before FillRequest, so a missing FILE is reported before any bad option values.
  if (NeedsFile(request) && request.file.empty()) {
    const std::string command = app.get_subcommands().front()->get_name();
    return refuse(words.Format("{command} needs FILE ({program} {command} --help)",
                               fmt::arg("command", command), fmt::arg("program", program)));
  }
  if (std::string bad = FillRequest(values, emptySocket, request, words); !bad.empty()) {
    return refuse(bad);
  }
  return {request, kExitDone};
}

// Runs a separate app that knows only --json, so it can tell whether JSON output was asked for
// even when the full parse refuses the line.
bool AsksForJson(const std::vector<std::string>& args) {
  // --json alone, as CLI11 reads it: before any "--", also as --json=VALUE.
  CLI::App scan;
  // Called without names, so the scan has no help flag and --help is simply left over as an extra.
  scan.set_help_flag();
  // Every other word is kept as an extra instead of making the scan fail.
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
