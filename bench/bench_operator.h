// An operator who answers every question with Yes and closes every box at once, and who notes
// when each message came, on the wall clock and in board time, so that a stretch of an
// operation between two of its messages can be measured.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "app/model/window_feedback.h"
#include "timing/board_time.h"

namespace zelkor::bench {

using Clock = std::chrono::steady_clock;

struct Moment {
  Clock::time_point wall;
  std::uint64_t boardUnits;
};

class BenchOperator final : public WindowFeedback {
 public:
  // Board time is read on the simulated board's own clock.
  explicit BenchOperator(const BoardClock& boardTime) : boardTime_(boardTime) {}

  std::function<void()> onNoticeClosed;
  std::map<std::string, Moment> messages;  // by text: the last time each was shown

  void StatusLine(const std::string&) override {}
  void SetStatusCaption(const std::string&) override {}
  void SetBufferStatus(const std::string& text) override { buffer_ = text; }
  std::string BufferStatus() const override { return buffer_; }
  void SetGaugeMax(int) override {}
  void SetGaugePosition(int) override {}
  void Progress(const PassProgress&) override {}
  void ShowMessage(const std::string& text) override {
    messages[text] = {Clock::now(), boardTime_.Units()};
  }
  ConfirmAnswer Confirm(const std::string&) override { return ConfirmAnswer::Yes; }
  void ShowError(const std::string& text) override {
    messages[text] = {Clock::now(), boardTime_.Units()};
  }
  void SetWindowEnabled(bool) override {}
  void SetHourglass(bool) override {}
  void RepaintWindow() override {}
  void ShowNotice(const std::string&) override {}
  void CloseNotice() override {
    if (onNoticeClosed) onNoticeClosed();
  }
  void CloseWindow() override {}
  std::optional<std::string> ChooseOpenFile(const FileDialogSetup&) override { return {}; }
  std::optional<std::string> ChooseSaveFile(const FileDialogSetup&) override { return {}; }

 private:
  const BoardClock& boardTime_;
  std::string buffer_;
};

}  // namespace zelkor::bench
