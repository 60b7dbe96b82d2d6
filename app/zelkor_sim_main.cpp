// zelkor-sim: the same program driving a simulated board, for trying it without one.
#include <QApplication>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/priority_notice.h"
#include "app/program_info.h"
#include "app/qt/run_zelkor.h"
#include "app/signal_catcher.h"
#include "link/linux_timing_services.h"
#include "link/real_time_discipline.h"
#include "link/recording_port.h"
#include "link/wait_clock.h"
#include "sim/sim_options.h"
#include "sim/trace_file.h"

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

  zelkor::sim::AssembledBoard assembled = zelkor::sim::AssembleBoard(options);
  if (!assembled.board) return BadOptions(program, assembled.error);
  // From here on a signal is only noted, so that the board is put down and the trace and the
  // state file are complete when the program goes.
  zelkor::TerminationSignalCatcher signalCatcher;
  zelkor::RecordingPort recorder(*assembled.board);
  std::unique_ptr<zelkor::sim::TraceFile> trace;
  if (!options.tracePath.empty()) {
    std::string error;
    trace = zelkor::sim::TraceFile::Create(options.tracePath, error);
    if (!trace) return BadOptions(program, error);
    recorder.StreamTo(trace->Stream());
  }
  // Without a trace the board is driven directly: a recording would only pile up in memory.
  zelkor::Port& ports = trace ? static_cast<zelkor::Port&>(recorder) : *assembled.board;

  int exitCode = zelkor::kExitNormal;
  {
    QApplication application(argc, argv);
    zelkor::LinuxTimingServices timing;
    zelkor::MonotonicWaitClock clock;
    const zelkor::WaitClockBinding holdWaitsToTheClock(clock);
    // Paced as on a real board; a simulated chip has no memory worth locking for.
    const zelkor::RealTimeDiscipline discipline(clock, false);
    zelkor::ReportRealTimeDiscipline(discipline, program, std::cerr);
    // The simulated board can always be driven: the gate has nothing to refuse.
    exitCode =
        zelkor::RunZelkor({true, ports, timing,
                           QCoreApplication::applicationFilePath().toStdString(), &signalCatcher});
  }
  if (const std::string error = zelkor::sim::SaveChipState(*assembled.board, options.statePath);
      !error.empty()) {
    std::cerr << program << ": " << error << '\n';
    return 1;
  }
  return exitCode;
}
