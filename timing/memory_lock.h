// Locks the process's memory, so that no page fault can land in a programming pulse. Only
// where the memlock limit allows it: with a finite limit, a lock on all future memory would
// make the program's own later allocations fail once the limit is reached.
#pragma once

#include <string>

namespace zelkor {

struct MemoryLockResult {
  bool locked = false;
  std::string reason;  // why not, when not
};

MemoryLockResult LockMemory();

}  // namespace zelkor
