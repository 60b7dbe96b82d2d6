// A scripted operator: keeps every text, gauge value and message in the order the program
// showed them, and gives the answers and file names the test put in its script.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/model/window_feedback.h"

namespace zelkor::testing {

class RecordingFeedback : public WindowFeedback {
 public:
  // Every event as "kind:detail", in order: "status:Готов", "message:ПЗУ чистая",
  // "gauge:256", "max:16383", "enabled:0", "hourglass:1", "repaint", ...
  std::vector<std::string> events;
  std::vector<PassProgress> passes;
  std::string bufferStatus;
  std::string statusCaption;
  std::deque<ConfirmAnswer> answers;             // Confirm pops; Cancel when empty
  std::deque<std::optional<std::string>> files;  // dialogs pop; cancelled when empty
  std::vector<FileDialogSetup> dialogs;
  // Runs while a message box is up, to look at the board at that moment.
  std::function<void(const std::string&)> onMessage;
  // Runs after every event is noted ("kind:detail"), to act at a given point of a command.
  std::function<void(const std::string&)> onEvent;

  void StatusLine(const std::string& text) override {
    statusCaption = text;
    Note("status:" + text);
  }
  void SetStatusCaption(const std::string& text) override {
    statusCaption = text;
    Note("caption:" + text);
  }
  void SetBufferStatus(const std::string& text) override {
    bufferStatus = text;
    Note("buffer:" + text);
  }
  std::string BufferStatus() const override { return bufferStatus; }
  void SetGaugeMax(int maximum) override { Note("max:" + std::to_string(maximum)); }
  void SetGaugePosition(int position) override { Note("gauge:" + std::to_string(position)); }
  // Kept apart from events: the window's order of calls is what events show.
  void Progress(const PassProgress& progress) override { passes.push_back(progress); }
  void ShowMessage(const std::string& text) override {
    Note("message:" + text);
    if (onMessage) onMessage(text);
  }
  ConfirmAnswer Confirm(const std::string& question) override {
    Note("confirm:" + question);
    if (answers.empty()) return ConfirmAnswer::Cancel;
    const ConfirmAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void AnswerGivenInAdvance(const std::string& question, ConfirmAnswer answer) override {
    Note("answered:" + question + (answer == ConfirmAnswer::Yes ? " -- yes" : " -- no"));
  }
  void ShowError(const std::string& text) override { Note("error:" + text); }
  void SetWindowEnabled(bool enabled) override {
    Note(std::string("enabled:") + (enabled ? "1" : "0"));
  }
  void SetHourglass(bool on) override { Note(std::string("hourglass:") + (on ? "1" : "0")); }
  void RepaintWindow() override { Note("repaint"); }
  void ShowNotice(const std::string& text) override { Note("notice:" + text); }
  void CloseNotice() override { Note("notice-closed"); }
  void CloseWindow() override { Note("close-window"); }
  std::optional<std::string> ChooseOpenFile(const FileDialogSetup& setup) override {
    return Choose("open-dialog", setup);
  }
  std::optional<std::string> ChooseSaveFile(const FileDialogSetup& setup) override {
    return Choose("save-dialog", setup);
  }

  // Only the events of one kind, without their prefix.
  std::vector<std::string> Of(const std::string& kind) const {
    std::vector<std::string> found;
    for (const auto& event : events) {
      if (event.rfind(kind + ":", 0) == 0) found.push_back(event.substr(kind.size() + 1));
    }
    return found;
  }

 private:
  void Note(const std::string& event) {
    events.push_back(event);
    if (onEvent) onEvent(event);
  }

  std::optional<std::string> Choose(const std::string& kind, const FileDialogSetup& setup) {
    Note(kind + ":" + setup.initialDir);
    dialogs.push_back(setup);
    if (files.empty()) return std::nullopt;
    auto file = files.front();
    files.pop_front();
    return file;
  }
};

}  // namespace zelkor::testing
