// Where the stand-in kernel's register accesses go: the board behind the port, with each write
// marked as the program's own or the kernel's.
#pragma once

#include <cstdint>

namespace zelkor::ppdev_standin {

inline constexpr std::uint16_t kDataOffset = 0;
inline constexpr std::uint16_t kStatusOffset = 1;
inline constexpr std::uint16_t kControlOffset = 2;

enum class Writer { kProgram, kKernel };

class RegisterSink {
 public:
  virtual ~RegisterSink() = default;
  virtual void Write(std::uint16_t offset, std::uint8_t value, Writer writer) = 0;
  virtual std::uint8_t Read(std::uint16_t offset) = 0;
};

}  // namespace zelkor::ppdev_standin
