/*
 * Locks all current and future pages only when the memlock limit is unlimited or the effective
 * capabilities include CAP_IPC_LOCK; otherwise it returns the limit in KiB as the reason.
 */
#include "timing/memory_lock.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zelkor {

namespace {

constexpr int kCapIpcLock = 14;

// CAP_IPC_LOCK in the effective set lifts the memlock limit, as it does for root.
bool MayLockBeyondTheLimit() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The prefix test: rfind from position 0 matches only at the start of the line.
    if (line.rfind("CapEff:", 0) != 0) continue;
    unsigned long long caps = 0;
    // The field is a hexadecimal bitmask.
    std::istringstream(line.substr(std::strlen("CapEff:"))) >> std::hex >> caps;
    return (caps >> kCapIpcLock) & 1;
  }
  // With no CapEff line, the lock is treated as not allowed.
  return false;
}

}  // namespace

MemoryLockResult LockMemory() {
  rlimit limit{};
  ::getrlimit(RLIMIT_MEMLOCK, &limit);
  if (limit.rlim_cur != RLIM_INFINITY && !MayLockBeyondTheLimit()) {
    return {false, "the memlock limit is " + std::to_string(limit.rlim_cur / 1024) + " KiB"};
  }
  if (::mlockall(MCL_CURRENT | MCL_FUTURE) != 0) {
    return {false, std::string("mlockall: ") + std::strerror(errno)};
  }
  return {true, {}};
}

}  // namespace zelkor
