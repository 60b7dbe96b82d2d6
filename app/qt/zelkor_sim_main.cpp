// zelkor-sim: the same program driving a simulated board, for trying it without one.
#include <QApplication>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/model/zelkor_logic.h"
#include "app/qt/run_zelkor.h"
#include "app/shared/display_check.h"
#include "app/shared/priority_notice.h"
#include "app/shared/program_info.h"
#include "app/shared/signal_catcher.h"
#include "app/shared/words.h"
#include "line_protocol/board_link.h"
#include "line_protocol/port_settling.h"
#include "sim/sim_command_line.h"
#include "sim/sim_options.h"
#include "sim/simulated_board.h"
#include "timing/linux_timing_services.h"
#include "timing/real_time_discipline.h"
#include "timing/wait_clock.h"

namespace {

// The trace the run was asked for could not be written, as a bad trace file at the start.
constexpr int kExitTraceNotWritten = zelkor::sim::kExitBadOptions;

int BadOptions(const std::string& program, const std::string& error) {
  std::cerr << program << ": " << error << '\n';
  return zelkor::sim::kExitBadOptions;
}

// The board's options, or the exit code once --help or --version has answered or a bad option
// has been refused in one line.
std::optional<zelkor::sim::SimOptions> ReadOptions(const std::string& program, int argc,
                                                   char* argv[], int& exitCode) {
  CLI::App app{"The EPROM programmer program driving a simulated board.", program};
  zelkor::sim::SimOptions options;
  zelkor::sim::AddSimOptions(app, options);
  std::string version = zelkor::VersionText(zelkor::ProgramName(argc, argv, "zelkor-sim"));
  version.pop_back();  // the text's last line end comes with the answer
  app.set_version_flag("--version", version, "the program's version and licence");
  app.failure_message([program](const CLI::App*, const CLI::Error& error) {
    return program + ": " + error.what() + "\n";
  });
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    exitCode = app.exit(error) == 0 ? zelkor::kExitNormal : zelkor::sim::kExitBadOptions;
    return std::nullopt;
  }
  return options;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string program = argc > 0 ? argv[0] : "zelkor-sim";
  // Read before Qt starts, so that --help and a bad option need no display.
  int exitCode = zelkor::kExitNormal;
  const std::optional<zelkor::sim::SimOptions> options = ReadOptions(program, argc, argv, exitCode);
  if (!options) return exitCode;
  // Before the board is assembled, so that no state file is made for a run that cannot start.
  if (const std::optional<std::string> line = zelkor::NoDisplayLine(
          zelkor::ProgramName(argc, argv, "zelkor-sim"), "zelkor-cli --sim", {})) {
    std::cerr << *line;
    return zelkor::kExitNoDisplay;
  }

  // From here on a signal is only noted, so that the board is put down and the trace and the
  // state file are complete when the program goes; from before the trace file exists, so that
  // a signal that finds the trace can no longer end the run before the board was put down.
  zelkor::TerminationSignalCatcher signalCatcher;
  zelkor::FileCalls files;
  std::string error;
  const auto simulated = zelkor::sim::SimulatedBoard::Assemble(*options, files, error);
  if (!simulated) return BadOptions(program, error);

  {
    QApplication application(argc, argv);
    zelkor::MonotonicWaitClock clock;
    // Paced as on a real board; a simulated chip has no memory worth locking for.
    zelkor::RealTimeDiscipline discipline(clock, false);
    zelkor::ReportRealTimeDiscipline(discipline, program, zelkor::Words::English(), std::cerr);
    zelkor::BoardLink board(simulated->Ports());
    board.HoldWaitsTo(&clock);
    board.PaceWith(&discipline.Pauses());
    board.TellWaitsTo(&simulated->Waits());
    board.SearchThrough(&simulated->Search());
    // As a real port is, the simulated one is brought to the safe levels as it is taken, for
    // the chip type the window starts with.
    if (const std::optional<std::uint16_t> base = simulated->Search().TakenAtStart()) {
      zelkor::SettlePortAt(board, *base, zelkor::kStartChip);
    }
    zelkor::LinuxTimingServices timing(&discipline.Pauses());
    // The simulated board can always be driven: the gate has nothing to refuse.
    exitCode =
        zelkor::RunZelkor({true, board, timing, files,
                           QCoreApplication::applicationFilePath().toStdString(), &signalCatcher});
  }
  // A trace that cannot be written is a fault of the run's outputs, whatever the window said.
  if (const std::string traceError = simulated->FinishTrace(); !traceError.empty()) {
    std::cerr << program << ": " << traceError << '\n';
    exitCode = kExitTraceNotWritten;
  }
  if (const std::string saveError = simulated->SaveState(); !saveError.empty()) {
    std::cerr << program << ": " << saveError << '\n';
    return 1;
  }
  return exitCode;
}
