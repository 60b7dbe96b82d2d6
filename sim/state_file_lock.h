// The --state file held for a whole run: a second zelkor-sim on the same chip is refused at
// its start, instead of the last one to exit silently overwriting the other's chip.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace zelkor::sim {

class StateFileLock {
  struct TakeKey {
    explicit TakeKey() = default;
  };

 public:
  // The lock on the existing file at path, or none with the reason in error.
  static std::unique_ptr<StateFileLock> Take(const std::string& path, std::string& error);
  // Makes the file at path with bytes, locked before its name appears, so that no other run
  // can take it between its making and its locking. None when a file is already there
  // (alreadyThere: another run made it first), or with the reason in error.
  static std::unique_ptr<StateFileLock> Create(const std::string& path,
                                               std::span<const std::uint8_t> bytes,
                                               bool& alreadyThere, std::string& error);

  StateFileLock(TakeKey, int fd) : fd_(fd) {}
  // The lock goes with the descriptor.
  ~StateFileLock();
  StateFileLock(const StateFileLock&) = delete;
  StateFileLock& operator=(const StateFileLock&) = delete;

 private:
  int fd_;
};

}  // namespace zelkor::sim
