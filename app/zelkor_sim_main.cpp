// zelkor-sim: the same program driving a simulated board, for trying it without one.
#include <QApplication>
#include <iostream>
#include <string>
#include <vector>

#include "app/program_info.h"
#include "app/qt/run_zelkor.h"
#include "app/signal_catcher.h"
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
    std::cout << zelkor::VersionLine(zelkor::ProgramName(argc, argv, "zelkor-sim"));
    return zelkor::kExitNormal;
  }

  std::string error;
  const auto simulated = zelkor::sim::SimulatedBoard::Assemble(options, error);
  if (!simulated) return BadOptions(program, error);
  // From here on a signal is only noted, so that the board is put down and the trace and the
  // state file are complete when the program goes.
  zelkor::TerminationSignalCatcher signalCatcher;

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
