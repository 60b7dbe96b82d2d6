// What only the window shows or asks, beside what the operations tell it: the busy state,
// the start-up notice, its closing, the error handler's box and the file dialogs. The window
// turns each stage of an operation into its own calls, here, once for every implementation.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "line_protocol/operation_feedback.h"

namespace zelkor {

inline constexpr const char* kReadyText = "Готов";

// What a file dialog opens with; the filter is the program's one image-file filter.
struct FileDialogSetup {
  std::string initialDir;
  std::string defaultSuffix;  // empty: the typed name is taken as it stands
};

// The operations' values become the window's texts here, once for every implementation, and
// reach the text-level calls below at the moments the operations give.
class WindowFeedback : public OperationFeedback {
 public:
  void ShowStatus(const StatusReport& status) final;
  void BufferChanged(BufferEvent event) final;
  void Tell(const OperatorMessage& message) final;
  ConfirmAnswer Ask(Question question) final;
  void AnsweredInAdvance(Question question, ConfirmAnswer answer) final;
  void Stage(OperationStage stage) final;
  // Told every stage of the operations as well, such as the run record's keeper.
  void WatchStages(std::function<void(OperationStage)> watch) { watchStages_ = std::move(watch); }

  // Status line: set and shown at once, also while a command keeps the program busy.
  virtual void StatusLine(const std::string& text) = 0;
  // Buffer status line: changed without an immediate repaint.
  virtual void SetBufferStatus(const std::string& text) = 0;
  virtual std::string BufferStatus() const = 0;
  // Modal; returns once the operator has closed it.
  virtual void ShowMessage(const std::string& text) = 0;
  virtual ConfirmAnswer Confirm(const std::string& question) = 0;
  // The window asks its questions; only a stand-in operator has answers given in advance.
  virtual void AnswerGivenInAdvance(const std::string& /*question*/, ConfirmAnswer /*answer*/) {}

  // The status line's text alone, shown when the window next paints (start-up only).
  virtual void SetStatusCaption(const std::string& text) = 0;
  // The general error handler's box for an error raised inside a command.
  virtual void ShowError(const std::string& text) = 0;

  // The two halves of the busy state, used in the order each command gives.
  virtual void SetWindowEnabled(bool enabled) = 0;
  virtual void SetHourglass(bool on) = 0;
  virtual void RepaintWindow() = 0;

  // The calibration notice: shown without a button while the delay unit is measured.
  virtual void ShowNotice(const std::string& text) = 0;
  virtual void CloseNotice() = 0;
  virtual void CloseWindow() = 0;

  // File dialogs; nullopt when the operator cancels.
  virtual std::optional<std::string> ChooseOpenFile(const FileDialogSetup& setup) = 0;
  virtual std::optional<std::string> ChooseSaveFile(const FileDialogSetup& setup) = 0;

 private:
  std::function<void(OperationStage)> watchStages_;
};

}  // namespace zelkor
