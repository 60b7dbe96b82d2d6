// The main window's state and every handler of its events, without Qt: the Qt form owns one
// and forwards its events; tests drive it directly with a recording feedback.
#pragma once

#include <optional>
#include <string>

#include "app/model/window_feedback.h"
#include "app/shared/board_session.h"
#include "app/shared/stop_signal_hold.h"
#include "image/image_buffer.h"
#include "image_files/file_calls.h"
#include "line_protocol/chip_geometry.h"
#include "line_protocol/line_protocol.h"
#include "operations/operation_frame.h"
#include "timing/pulse_audit.h"
#include "timing/timing_services.h"

namespace zelkor {

// The control that raised an event.
enum class Sender {
  ButtonClose,
  bRead,
  bWrite,
  bBlanc,
  bFRead,
  bFSave,
  bDiag,
  bAbout,
  rb256,
  rb512,
};

// The chip type every run of the window starts with.
inline constexpr Chip kStartChip = Chip::C27C512;

inline constexpr const char* kCalibrationNoticeText = "Калибровка... подождите.";
inline constexpr const char* kAboutText =
    "Мастерская Zelkor, программа для своего программатора.\n"
    "\n"
    "Программатор микросхем ПЗУ 27С256 и 27С512.";

class ZelkorLogic {
 public:
  // The file commands load and save through files: the operating system's own calls, which
  // the front end owns, or a test's.
  ZelkorLogic(WindowFeedback& feedback, BoardLink& board, TimingServices& timing, FileCalls& files,
              std::string programPath);

  void FormCreate();
  void FormClose();
  void ButtonCloseClick();
  void bAboutClick();
  void rb256512Click(Sender sender);
  void bBlancClick(Sender sender);
  void bReadClick(Sender sender);
  void bWriteClick(Sender sender);
  void bDiagClick(Sender sender);
  void bFReadClick(Sender sender);
  void bFSaveClick(Sender sender);

  // The write algorithm group has no handler; the form keeps this in step with rbNormal.
  void SetNormalAlgorithm(bool normal) { normalAlgorithm_ = normal; }
  bool NormalAlgorithm() const { return normalAlgorithm_; }

  // The window's fields, in the order the window declares them.
  std::string LastDir;
  ImageBytes ImageBuffer{};
  bool IsBlank = false;
  bool LastStepChanged = false;
  Chip ChipType = kStartChip;

  LineProtocol& Line() { return line_; }
  // The last write's pulse figures; none where no clock measured them.
  const std::optional<PulseFigures>& LastWritePulses() const { return lastWritePulses_; }

 private:
  WindowFeedback& feedback_;
  TimingServices& timing_;
  FileCalls& files_;
  std::string programPath_;
  LineProtocol line_;
  // The terminal's stop signals wait while a handler drives the board.
  StopSignalHold HoldStops() const;

  // Taken at FormCreate, given back at FormClose.
  std::optional<BoardSession> board_;
  bool normalAlgorithm_ = false;
  std::optional<PulseFigures> lastWritePulses_;
};

// The caption of every message box: the program file's name without its directory and
// without everything from its first period on, all but the first character in lower case.
std::string ApplicationTitle(const std::string& programPath);

}  // namespace zelkor
