// zelkor: the programmer's program on the parallel port of this machine.
#include <QApplication>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/model/zelkor_logic.h"
#include "app/qt/run_zelkor.h"
#include "app/shared/display_check.h"
#include "app/shared/hardware_start_up.h"
#include "app/shared/platform_gate.h"
#include "app/shared/program_info.h"
#include "app/shared/signal_catcher.h"
#include "app/shared/words.h"
#include "timing/linux_timing_services.h"

int main(int argc, char* argv[]) {
  const std::string program = zelkor::ProgramName(argc, argv, "zelkor");
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const std::optional<int> answered = zelkor::AnswerInfoOption(args, program, std::cout)) {
    return *answered;
  }
  if (const std::optional<std::string> line = zelkor::NoDisplayLine(program, "zelkor-cli", args)) {
    std::cerr << *line;
    return zelkor::kExitNoDisplay;
  }
  QApplication application(argc, argv);
  const zelkor::GateAnswer gate = zelkor::AskPlatformGate(program, zelkor::Words::English());
  // The box says only what it always said; the terminal gets what was tried and what to do.
  if (!gate.allowed) std::cerr << gate.refusalHint << std::flush;
  // From the moment the ports are open, a signal must not end the process with the board
  // powered: it is only noted until the program has put the board down.
  std::optional<zelkor::TerminationSignalCatcher> signalCatcher;
  if (gate.allowed) signalCatcher.emplace();
  // The ports are opened only once the gate has let the program through, and each is brought
  // to the safe levels of the chip the window starts with.
  zelkor::HardwareStartUp hardware(gate, zelkor::kStartChip, program, zelkor::Words::English(),
                                   std::cerr);
  zelkor::LinuxTimingServices timing(hardware.Pauses());
  zelkor::FileCalls files;
  return zelkor::RunZelkor({gate.allowed, hardware.Link(), timing, files,
                            QCoreApplication::applicationFilePath().toStdString(),
                            signalCatcher ? &*signalCatcher : nullptr});
}
