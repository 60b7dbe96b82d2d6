// The ports a board search tries, in order, and what it takes, keeps and lets go of: a port
// where no board answered is let go at once, so that a printer, another program or another
// board on it is not locked out; only the board's port stays taken.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelkor {

// How a port's registers are reached.
enum class PortBackend { kNone, kPpdev, kDirectIo, kSimulated };

// What a search can say of a port: the kernel's device for it, where the kernel lists one
// (empty where not), and how it was reached.
struct PortWay {
  std::string device;
  PortBackend backend = PortBackend::kNone;

  bool operator==(const PortWay&) const = default;
};

enum class PortTaking {
  kAsItWas,      // held already: its levels are the program's own
  kTakenAnew,    // opened for this search: its levels are whatever the last program left
  kUnavailable,  // it cannot be had: the search passes it by
};

class SearchPorts {
 public:
  virtual ~SearchPorts() = default;
  // Their bases, in the order a search tries them.
  virtual std::vector<std::uint16_t> Order() const = 0;
  virtual PortTaking Take(std::uint16_t base) = 0;
  // Releases and closes it; nothing where it is not held.
  virtual void LetGo(std::uint16_t base) = 0;
  virtual PortWay WayTo(std::uint16_t base) const = 0;
};

}  // namespace zelkor
