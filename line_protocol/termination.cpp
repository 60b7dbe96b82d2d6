#include "line_protocol/termination.h"

#include <atomic>

namespace zelkor {

namespace {

// Lock-free, so that a signal handler may set it while the GUI thread reads it.
std::atomic<bool> terminationRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void RequestTermination() noexcept {
  terminationRequested.store(true, std::memory_order_relaxed);
}

bool TerminationRequested() noexcept {
  return terminationRequested.load(std::memory_order_relaxed);
}

void ClearTerminationRequest() noexcept {
  terminationRequested.store(false, std::memory_order_relaxed);
}

}  // namespace zelkor
