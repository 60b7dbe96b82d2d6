/*
 * Runs a handler, showing any std::exception it throws in the feedback's error box.
 */
#include "app/error_handler.h"

#include <exception>

namespace zelkor {

void RunGuarded(WindowFeedback& feedback, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    feedback.ShowError(error.what());
  }
}

}  // namespace zelkor
