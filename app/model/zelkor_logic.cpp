/*
 * Holds the window's start-up, closing, chip-type and about handlers and builds the message-box
 * title. FormCreate shows a notice while the board session is set up, then fills the buffer with
 * erased bytes, raises priority and detects the programmer. FormClose gives the board back only if
 * that session exists.
 */
#include "app/model/zelkor_logic.h"

#include <cctype>
#include <iostream>
#include <utility>

#include "app/model/window_texts.h"
#include "app/shared/priority_notice.h"
#include "app/shared/words.h"
#include "image_files/file_paths.h"

namespace zelkor {

ZelkorLogic::ZelkorLogic(WindowFeedback& feedback, BoardLink& board, TimingServices& timing,
                         FileCalls& files, std::string programPath)
    : feedback_(feedback),
      timing_(timing),
      files_(files),
      programPath_(std::move(programPath)),
      line_(board, feedback_, ChipType) {}

void ZelkorLogic::FormCreate() {
  const StopSignalHold stopsHeld = HoldStops();
  feedback_.ShowNotice(kCalibrationNoticeText);
  board_.emplace(line_, timing_, HostTuning::Tuned, SafeStateAtEnd::Always);
  feedback_.CloseNotice();
  LastDir = DirectoryOf(programPath_);
  ChipType = kStartChip;
  ImageBuffer.fill(kErasedByte);
  feedback_.SetBufferStatus(kBufferEmptyText);
  feedback_.SetStatusCaption("");
  board_->RaisePriority();
  ReportPriorityRefusal(timing_, programPath_, std::cerr);
  line_.DetectProgrammer();
  feedback_.SetStatusCaption(kReadyText);
}

void ZelkorLogic::FormClose() {
  const StopSignalHold stopsHeld = HoldStops();
  feedback_.SetHourglass(true);
  if (board_) board_->GiveBack();
  feedback_.SetHourglass(false);
}

void ZelkorLogic::ButtonCloseClick() {
  feedback_.CloseWindow();
}

void ZelkorLogic::bAboutClick() {
  feedback_.ShowMessage(kAboutText);
}

void ZelkorLogic::rb256512Click(Sender sender) {
  // Any chip-type change discards the buffer's contents before the line is told the new type.
  ImageBuffer.fill(kErasedByte);
  feedback_.SetBufferStatus(kBufferEmptyText);
  ChipType = sender == Sender::rb512 ? Chip::C27C512 : Chip::C27C256;
  line_.ApplyChipTypeLine();
}

StopSignalHold ZelkorLogic::HoldStops() const {
  return StopSignalHold(StopHeldLine(FileNameOf(programPath_), Words::English()));
}

std::string ApplicationTitle(const std::string& programPath) {
  std::string name = FileNameOf(programPath);
  // Example: "PROG.EXE" becomes "PROG" and then "Prog"; with no period, npos makes substr keep the
  // whole name.
  name = name.substr(0, name.find('.'));
  for (std::size_t i = 1; i < name.size(); ++i) {
    name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  }
  return name;
}

}  // namespace zelkor
