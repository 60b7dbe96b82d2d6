// A termination signal (Ctrl+C, a hang-up, a plain kill) is only noted here; a running
// operation looks at the note at every address step and ends as a failed access would, so
// its closing still puts the board down before the program goes.
#pragma once

namespace zelkor {

// Async-signal-safe: the only thing a signal handler does to the program.
void RequestTermination() noexcept;
bool TerminationRequested() noexcept;
// For the tests, which raise the request one case at a time.
void ClearTerminationRequest() noexcept;

}  // namespace zelkor
