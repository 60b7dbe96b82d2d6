// zelkor-sim: the same program driving a simulated board, for trying it without one.
#include <QApplication>
#include <iostream>
#include <optional>
#include <string>

#include "app/program_info.h"
#include "app/qt/run_zelkor.h"
#include "app/signal_catcher.h"
#include "link/linux_timing_services.h"
#include "link/wait_clock.h"
#include "sim/sim_command_line.h"
#include "sim/sim_options.h"
#include "sim/simulated_board.h"

namespace {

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
  std::string version = zelkor::VersionLine(zelkor::ProgramName(argc, argv, "zelkor-sim"));
  version.pop_back();  // the line's end comes with the answer
  app.set_version_flag("--version", version, "the program's version");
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

  std::string error;
  const auto simulated = zelkor::sim::SimulatedBoard::Assemble(*options, error);
  if (!simulated) return BadOptions(program, error);
  // From here on a signal is only noted, so that the board is put down and the trace and the
  // state file are complete when the program goes.
  zelkor::TerminationSignalCatcher signalCatcher;

  {
    QApplication application(argc, argv);
    zelkor::LinuxTimingServices timing;
    zelkor::MonotonicWaitClock clock;
    const zelkor::WaitClockBinding holdWaitsToTheClock(clock);
    // The simulated board can always be driven: the gate has nothing to refuse.
    exitCode =
        zelkor::RunZelkor({true, simulated->Ports(), timing,
                           QCoreApplication::applicationFilePath().toStdString(), &signalCatcher});
  }
  if (const std::string saveError = simulated->SaveState(); !saveError.empty()) {
    std::cerr << program << ": " << saveError << '\n';
    return 1;
  }
  return exitCode;
}
