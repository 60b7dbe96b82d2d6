// zelkor-cli: one command on one chip, for scripts and batches, with the window's own
// operations; --sim puts the simulated board in place of the parallel port.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_options.h"
#include "app/cli/command_outcome.h"
#include "app/cli/command_support.h"
#include "app/cli/json_report.h"
#include "app/cli/operator_lines.h"
#include "app/cli/standard_streams.h"
#include "app/cli/terminal_feedback.h"
#include "app/cli/text_report.h"
#include "app/cli/user_language.h"
#include "app/shared/hardware_start_up.h"
#include "app/shared/platform_gate.h"
#include "app/shared/run_record_files.h"
#include "app/shared/run_record_keeper.h"
#include "app/shared/signal_catcher.h"
#include "line_protocol/board_link.h"
#include "line_protocol/port_settling.h"
#include "port_access/hardware_ports.h"
#include "sim/simulated_board.h"
#include "timing/linux_timing_services.h"

namespace {

using zelkor::cli::CliMessage;
using zelkor::cli::CliMessageKind;
using zelkor::cli::CliRequest;
using zelkor::cli::CommandOutcome;
using zelkor::cli::CommandReport;

// What zelkor-cli says for a person, in the user's language.
zelkor::cli::Words UserWords() {
  return zelkor::cli::LocaleWords();
}

// The chip type the ports are brought to the safe levels for: the one the command line names,
// else the one a command without it starts with.
zelkor::Chip StartChip(const CliRequest& request) {
  return request.chip.value_or(zelkor::Chip::C27C512);
}

// A message of the run around the command that the run's own English words give.
CliMessage DetailMessage(CliMessageKind kind, std::string detail) {
  CliMessage message{kind};
  message.detail = std::move(detail);
  return message;
}

// A file name or a refused value may hold any bytes: those that are not UTF-8 become U+FFFD,
// so that the object stays valid JSON.
void PrintJson(const CommandReport& report) {
  constexpr int kIndent = 2;
  std::cout << zelkor::cli::ToJson(report).dump(kIndent, ' ', false,
                                                nlohmann::json::error_handler_t::replace)
            << std::endl;
}

// The text of a report: with --json standard output carries the object alone.
zelkor::cli::TextStreams TextStreamsFor(const std::string& program, const CliRequest& request) {
  return {request.json ? std::cerr : std::cout, std::cerr, program, UserWords()};
}

// A command that did its work still failed when an output of it was lost; one that failed
// already keeps its own reason, and the loss gets a line of its own.
void NoteLostOutput(const std::string& program, CommandReport& report, CommandOutcome lost,
                    CliMessage fault) {
  if (report.outcome == lost) return;
  if (report.outcome != CommandOutcome::Done) {
    std::cerr << program << ": " << CliText(fault, UserWords()) << '\n';
    return;
  }
  report.outcome = lost;
  report.reason = std::move(fault);
}

void NoteLostResults(const std::string& program, CommandReport& report) {
  if (auto fault = zelkor::cli::StandardOutputFault()) {
    NoteLostOutput(program, report, CommandOutcome::OutputFailed, std::move(*fault));
  }
}

// Every end after the command line was read comes here with its report, also one before any
// command ran: the JSON object, the verdict and the exit code are all made from its outcome.
// With --json the object is printed; the verdict comes last, whatever ended the run.
int Finish(const std::string& program, const CliRequest& request, CommandReport report) {
  NoteLostResults(program, report);
  if (request.json) {
    PrintJson(report);
    // The object itself was lost: nothing says done.
    if (report.outcome == CommandOutcome::Done) NoteLostResults(program, report);
  }
  zelkor::cli::WriteVerdict(report, TextStreamsFor(program, request));
  return zelkor::cli::ExitCodeOf(report.outcome);
}

// What a run reports that ended before or after its command: what the command line asked for,
// and how the run ended.
CommandReport RunReport(CommandReport asked, CommandOutcome outcome, CliMessage message) {
  CommandReport report = std::move(asked);
  report.outcome = outcome;
  report.reason = std::move(message);
  return report;
}

// A refusal of the whole run before or after the command, as the command's report.
int RefuseRun(const std::string& program, const CliRequest& request, CliMessage message) {
  CommandReport report = RunReport(zelkor::cli::ReportOfRequest(request), CommandOutcome::BadUsage,
                                   std::move(message));
  zelkor::cli::WriteText(report, TextStreamsFor(program, request));
  return Finish(program, request, std::move(report));
}

CommandReport RunOnBoard(const std::string& program, const CliRequest& request,
                         zelkor::BoardLink& board, zelkor::FileCalls& files, bool realBoard,
                         std::function<void(int)> insertChip = {},
                         std::function<std::optional<std::string>(std::uint16_t)> portDevice = {},
                         std::function<void(zelkor::OperationStage)> watchStages = {}) {
  zelkor::cli::TerminalFeedback feedback(std::cerr, ::isatty(STDERR_FILENO) == 1,
                                         zelkor::cli::LocaleWords());
  feedback.WatchStages(std::move(watchStages));
  if (request.force) feedback.AnswerQuestions(zelkor::ConfirmAnswer::Yes);
  if (request.patch && !request.force) feedback.YesFromPatch();
  zelkor::cli::DescriptorLines operatorLines(STDIN_FILENO);
  const bool atTerminal = ::isatty(STDIN_FILENO) == 1;
  if (request.command == zelkor::cli::Command::Diag) {
    feedback.AcknowledgeMessagesWith(operatorLines, atTerminal);
  }
  zelkor::LinuxTimingServices timing(board.Pauses());
  const zelkor::cli::TextStreams text = TextStreamsFor(program, request);
  // A production run shows each chip as it is done; the command's report comes at its end.
  const auto showChip = [&text](const zelkor::cli::ChipDone& chip) {
    return zelkor::cli::WriteChipText(chip, text);
  };
  CommandReport report =
      zelkor::cli::RunCommand({request, feedback, board, timing, files, realBoard, &operatorLines,
                               atTerminal ? &std::cerr : nullptr, showChip, std::move(insertChip),
                               std::move(portDevice), UserWords(), program});
  zelkor::cli::WriteText(report, text);
  return report;
}

// A note on the run records, said on standard error as it comes, for the report as well.
CliMessage TellNote(const std::string& program, CliMessage note) {
  std::cerr << program << ": " << CliText(note, UserWords()) << '\n' << std::flush;
  return note;
}

// The runs killed while they had programming voltage on the board, said, and then their
// records removed; a live run's record is left alone.
std::vector<CliMessage> EarlierRunNotes(const std::string& program,
                                        const std::filesystem::path& records) {
  const zelkor::RecordCheck check = zelkor::CheckRecords(records);
  std::vector<CliMessage> notes;
  for (const zelkor::RunRecord& run : check.killed) {
    notes.push_back(TellNote(program, zelkor::cli::KilledRunMessage(run)));
  }
  for (const zelkor::RecordTrouble& trouble : check.troubles) {
    notes.push_back(TellNote(program, zelkor::cli::MessageOf(trouble)));
  }
  for (const zelkor::RecordTrouble& trouble : zelkor::RemoveFound(records, check)) {
    notes.push_back(TellNote(program, zelkor::cli::MessageOf(trouble)));
  }
  return notes;
}

// A port --port names that cannot be used ends the run before any register is touched, with
// the reason on standard error.
int RefusePort(const std::string& program, const CliRequest& request, const std::string& why) {
  std::cerr << why << std::flush;
  return Finish(program, request,
                RunReport(zelkor::cli::ReportOfRequest(request), CommandOutcome::NoBoard,
                          CliMessage{CliMessageKind::PortRefused}));
}

int RefusePort(const std::string& program, const CliRequest& request,
               const std::vector<zelkor::KernelPort>& listed) {
  return RefusePort(program, request,
                    zelkor::NoSuchPortLine(program, request.portGiven, listed, UserWords()));
}

int RunOnSimulatedBoard(const std::string& program, const CliRequest& request,
                        zelkor::FileCalls& files) {
  std::string error;
  const auto simulated = zelkor::sim::SimulatedBoard::Assemble(request.simBoard, files, error);
  if (!simulated) {
    return RefuseRun(program, request,
                     DetailMessage(CliMessageKind::SimulationRefused, std::move(error)));
  }
  // A production run's new chips start as the first one did.
  std::function<void(int)> insertChip;
  std::optional<zelkor::sim::ChipSupply> supply;
  if (zelkor::sim::Eprom* first = simulated->Board().Chip()) {
    supply.emplace(zelkor::sim::SupplyOfChips(request.simBoard, first->Content()));
    insertChip = [&](int number) { simulated->Board().InsertChip(supply->Make(number)); };
  }
  // The simulated board counts its own time from the link's waits, which run as fast as the
  // machine allows.
  zelkor::sim::SimulatedPorts& ports = simulated->Search();
  if (request.port) {
    const auto base = zelkor::ChosenBase(*request.port, ports.Listed());
    if (!base) return RefusePort(program, request, ports.Listed());
    ports.SearchOnly(*base);
  }
  zelkor::BoardLink board(simulated->Ports());
  board.TellWaitsTo(&simulated->Waits());
  board.SearchThrough(&ports);
  // As a real port is, the simulated one is brought to the safe levels as it is taken.
  if (const std::optional<std::uint16_t> base = ports.TakenAtStart()) {
    zelkor::SettlePortAt(board, *base, StartChip(request));
  }
  CommandReport report;
  try {
    report = RunOnBoard(program, request, board, files, false, insertChip);
  } catch (...) {
    // What the chip went through is kept, whatever ended the command.
    simulated->SaveState();
    throw;
  }
  // Before the report is written: a chip that was not kept makes the run a failure, and so does
  // a trace that was not written, which gets a line of its own after a lost chip.
  if (std::string saveError = simulated->SaveState(); !saveError.empty()) {
    report.outcome = CommandOutcome::StateNotSaved;
    report.reason = DetailMessage(CliMessageKind::StateNotSaved, std::move(saveError));
  }
  if (std::string traceError = simulated->FinishTrace(); !traceError.empty()) {
    NoteLostOutput(program, report, CommandOutcome::TraceNotWritten,
                   DetailMessage(CliMessageKind::TraceNotWritten, std::move(traceError)));
  }
  return Finish(program, request, report);
}

int RunOnParallelPort(const std::string& program, const CliRequest& request,
                      zelkor::FileCalls& files) {
  // The ports are opened only once the gate, or the port named, has let the program through.
  std::optional<zelkor::PlannedPort> chosen;
  if (request.port) {
    zelkor::ChosenPortAnswer answer =
        zelkor::AskForChosenPort(program, request.portGiven, *request.port, UserWords());
    if (!answer.port) return RefusePort(program, request, answer.refusal);
    chosen = std::move(answer.port);
  }
  const zelkor::GateAnswer gate =
      chosen ? zelkor::GateAnswer{true, {}} : zelkor::AskPlatformGate(program, UserWords());
  if (!gate.allowed) {
    std::cerr << gate.refusalHint << std::flush;
    return Finish(program, request,
                  RunReport(zelkor::cli::ReportOfRequest(request), CommandOutcome::NoBoard,
                            CliMessage{CliMessageKind::NoParallelPort}));
  }
  // Before the board is touched: what a run killed on it left there.
  const std::filesystem::path records = zelkor::RecordDirectory();
  std::vector<CliMessage> notes = EarlierRunNotes(program, records);
  zelkor::HardwareStartUp hardware(gate, StartChip(request), program, UserWords(), std::cerr,
                                   chosen);
  const auto device = [&hardware](std::uint16_t base) { return hardware.DeviceAt(base); };
  zelkor::RunRecordKeeper keeper(
      records, hardware.Link(), device, [&](const zelkor::RecordTrouble& trouble) {
        notes.push_back(TellNote(program, zelkor::cli::MessageOf(trouble)));
      });
  const auto watchStages = [&keeper, &request](zelkor::OperationStage stage) {
    keeper.Stage(stage, request.chip);
  };
  CommandReport report =
      RunOnBoard(program, request, hardware.Link(), files, true, {}, device, watchStages);
  report.runRecords.insert(report.runRecords.begin(), notes.begin(), notes.end());
  return Finish(program, request, std::move(report));
}

// A command line refused with --json on it still gets its object.
// The object speaks English in every locale: the refusal is made again in English for it.
int RefusedCommandLine(const std::string& program, const std::vector<std::string>& args,
                       int exitCode, const std::string& errors) {
  std::cerr << errors;
  if (exitCode == zelkor::cli::kExitDone || !zelkor::cli::AsksForJson(args)) return exitCode;
  std::ostringstream help, english;
  const zelkor::cli::ParsedCommandLine parsed =
      zelkor::cli::ParseCommandLine(program, args, help, english, zelkor::cli::Words::English());
  CommandReport named;
  named.command = parsed.namedCommand;
  if (parsed.namedChip) named.chip = zelkor::ChipName(*parsed.namedChip);
  PrintJson(RunReport(std::move(named), CommandOutcome::BadUsage,
                      DetailMessage(CliMessageKind::BadCommandLine, parsed.refusal)));
  return zelkor::cli::ExitCodeOf(CommandOutcome::BadUsage);
}

int Run(const std::string& program, const std::vector<std::string>& args,
        zelkor::FileCalls& files) {
  std::ostringstream usageErrors;
  const zelkor::cli::ParsedCommandLine parsed = zelkor::cli::ParseCommandLine(
      program, args, std::cout, usageErrors, zelkor::cli::LocaleWords());
  if (!parsed.request) return RefusedCommandLine(program, args, parsed.exitCode, usageErrors.str());
  // From here a signal is only noted: the operation ends at its next address step.
  const zelkor::TerminationSignalCatcher noteSignals;
  const CliRequest& request = *parsed.request;
  const bool needsBoard =
      !(request.command == zelkor::cli::Command::Checksum && !request.file.empty());
  if (!needsBoard) {
    zelkor::FloatingPort nothing;
    zelkor::BoardLink none(nothing);
    return Finish(program, request, RunOnBoard(program, request, none, files, false));
  }
  return request.sim ? RunOnSimulatedBoard(program, request, files)
                     : RunOnParallelPort(program, request, files);
}

}  // namespace

int main(int argc, char* argv[]) {
  zelkor::cli::OpenClosedStandardDescriptors();
  zelkor::cli::IgnoreBrokenPipes();
  // Once the standard descriptors are taken: the catalogue's file must not become one of them.
  zelkor::cli::SetUpUserLanguage();
  const std::string program = "zelkor-cli";
  // The operating system's file calls, for every file the run reads or writes.
  zelkor::FileCalls files;
  try {
    return Run(program, std::vector<std::string>(argv + 1, argv + argc), files);
  } catch (const std::exception& error) {
    // Whatever reaches here ends the program with a reason rather than an abort.
    std::cerr << program << ": " << error.what() << '\n';
    return zelkor::cli::ExitCodeOf(CommandOutcome::BadUsage);
  }
}
