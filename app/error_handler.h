// The general error handler: an error raised inside a handler ends that handler, is shown in
// a stop box, and the event loop goes on.
#pragma once

#include <functional>

#include "app/window_feedback.h"

namespace zelkor {

void RunGuarded(WindowFeedback& feedback, const std::function<void()>& handler);

}  // namespace zelkor
