// A port that calls back once, at the given access, in the middle of whatever drives it: the
// moment a test makes a click, a key or a signal land.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>

#include "port_access/port.h"

namespace zelkor::testing {

class TappedPort final : public Port {
 public:
  TappedPort(Port& inner, std::size_t at, std::function<void()> tap)
      : inner_(inner), at_(at), tap_(std::move(tap)) {}

  void Out(std::uint16_t port, std::uint8_t value) override {
    inner_.Out(port, value);
    Count();
  }
  std::uint8_t In(std::uint16_t port) override {
    const std::uint8_t value = inner_.In(port);
    Count();
    return value;
  }

 private:
  void Count() {
    if (++seen_ == at_) tap_();
  }

  Port& inner_;
  std::size_t at_;
  std::function<void()> tap_;
  std::size_t seen_ = 0;
};

}  // namespace zelkor::testing
