// zelkor-sim: the same program driving a simulated board, for trying it without one.
#include <QApplication>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/qt/run_zelkor.h"
#include "app/shared/display_check.h"
#include "app/shared/program_info.h"
#include "app/shared/signal_catcher.h"
#include "link/linux_timing_services.h"
#include "link/wait_clock.h"
#include "sim/sim_options.h"
#include "sim/simulated_board.h"

namespace {

int BadOptions(const std::string& program, const std::string& error) {
  std::cerr << program << ": " << error << '\n';
  return zelkor::sim::kExitBadOptions;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string program = argc > 0 ? argv[0] : "zelkor-sim";
  // Read before Qt starts, so that --help and a bad option need no display.
  const zelkor::sim::ParsedOptions parsed =
      zelkor::sim::ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) return BadOptions(program, parsed.error);
  const zelkor::sim::SimOptions& options = parsed.options;
  if (options.help) {
    std::cout << zelkor::sim::SimUsage(program);
    return zelkor::kExitNormal;
  }
  if (options.version) {
    std::cout << zelkor::VersionText(zelkor::ProgramName(argc, argv, "zelkor-sim"));
    return zelkor::kExitNormal;
  }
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
  std::string error;
  const auto simulated = zelkor::sim::SimulatedBoard::Assemble(options, error);
  if (!simulated) return BadOptions(program, error);

  int exitCode = zelkor::kExitNormal;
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
