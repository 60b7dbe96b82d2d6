// zelkor: the programmer's program on the parallel port of this machine.
#include <QApplication>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/model/killed_run_text.h"
#include "app/model/zelkor_logic.h"
#include "app/qt/message_boxes.h"
#include "app/qt/run_zelkor.h"
#include "app/shared/display_check.h"
#include "app/shared/hardware_start_up.h"
#include "app/shared/platform_gate.h"
#include "app/shared/program_info.h"
#include "app/shared/run_record_files.h"
#include "app/shared/run_record_keeper.h"
#include "app/shared/run_record_words.h"
#include "app/shared/signal_catcher.h"
#include "app/shared/window_port_option.h"
#include "app/shared/words.h"
#include "port_access/hardware_ports.h"
#include "timing/linux_timing_services.h"

namespace {

// Each run that was killed with programming voltage on the board: a line on standard error
// and the window's box, and its record removed once the box is closed. What could not be read
// is said in a line.
void TellEarlierRuns(const std::string& program, const std::string& programPath,
                     const std::filesystem::path& records) {
  const zelkor::RecordCheck check = zelkor::CheckRecords(records);
  const zelkor::Words english = zelkor::Words::English();
  for (const zelkor::RecordTrouble& trouble : check.troubles) {
    std::cerr << program << ": " << zelkor::RecordTroubleLine(trouble, english) << '\n';
  }
  for (const zelkor::RunRecord& run : check.killed) {
    std::cerr << program << ": " << zelkor::KilledRunLine(run, english) << '\n' << std::flush;
    zelkor::ShowWarningBox(QString::fromStdString(zelkor::ApplicationTitle(programPath)),
                           zelkor::KilledRunBoxText(run));
  }
  for (const zelkor::RecordTrouble& trouble : zelkor::RemoveFound(records, check)) {
    std::cerr << program << ": " << zelkor::RecordTroubleLine(trouble, english) << '\n';
  }
  std::cerr << std::flush;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string program = zelkor::ProgramName(argc, argv, "zelkor");
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const std::optional<int> answered = zelkor::AnswerInfoOption(args, program, std::cout)) {
    return *answered;
  }
  const zelkor::WindowPortAnswer chosen = zelkor::AnswerPortOption(args, program, std::cerr);
  if (chosen.exitCode) return *chosen.exitCode;
  if (const std::optional<std::string> line = zelkor::NoDisplayLine(program, "zelkor-cli", args)) {
    std::cerr << *line;
    return zelkor::kExitNoDisplay;
  }
  QApplication application(argc, argv);
  // A port named and found usable needs no gate of its own.
  const zelkor::GateAnswer gate = chosen.port
                                      ? zelkor::GateAnswer{true, {}}
                                      : zelkor::AskPlatformGate(program, zelkor::Words::English());
  // The box says only what it always said; the terminal gets what was tried and what to do.
  if (!gate.allowed) std::cerr << gate.refusalHint << std::flush;
  // From the moment the ports are open, a signal must not end the process with the board
  // powered: it is only noted until the program has put the board down.
  std::optional<zelkor::TerminationSignalCatcher> signalCatcher;
  if (gate.allowed) signalCatcher.emplace();
  // What a run killed on the board left there, before the board is touched.
  const std::filesystem::path records = zelkor::RecordDirectory();
  const std::string programPath = QCoreApplication::applicationFilePath().toStdString();
  if (gate.allowed) TellEarlierRuns(program, programPath, records);
  // The ports are opened only once the gate has let the program through, and each is brought
  // to the safe levels of the chip the window starts with.
  zelkor::HardwareStartUp hardware(gate, zelkor::kStartChip, program, zelkor::Words::English(),
                                   std::cerr, chosen.port);
  zelkor::LinuxTimingServices timing(hardware.Pauses());
  zelkor::FileCalls files;
  std::optional<zelkor::RunRecordKeeper> keeper;
  if (gate.allowed) {
    const auto device = [&hardware](std::uint16_t base) { return hardware.DeviceAt(base); };
    keeper.emplace(
        records, hardware.Link(), device, [&program](const zelkor::RecordTrouble& trouble) {
          std::cerr << program << ": "
                    << zelkor::RecordTroubleLine(trouble, zelkor::Words::English()) << '\n'
                    << std::flush;
        });
  }
  return zelkor::RunZelkor({gate.allowed, hardware.Link(), timing, files, programPath,
                            signalCatcher ? &*signalCatcher : nullptr,
                            keeper ? &*keeper : nullptr});
}
