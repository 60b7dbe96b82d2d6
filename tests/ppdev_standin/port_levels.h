// The levels the port's two output registers hold between processes. A real port keeps what
// the last program wrote through that program's exit, its kill, and the next program's open
// and claim; so does the stand-in's, in a small file of its directory mapped into the process,
// which keeps every write even when the process is killed. A test writes the file to start a
// run from the levels a killed earlier run would have left.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zelkor::ppdev_standin {

class PortLevels {
  struct OpenKey {
    explicit OpenKey() = default;
  };

 public:
  // The file's two bytes, data then control; a new file starts with the levels of a port
  // that no program has written since power-on. None when the file cannot be used.
  static std::unique_ptr<PortLevels> Open(const std::string& path);

  PortLevels(OpenKey, int fd, std::uint8_t* levels);
  ~PortLevels();
  PortLevels(const PortLevels&) = delete;
  PortLevels& operator=(const PortLevels&) = delete;

  std::uint8_t Data() const { return levels_[kData]; }
  std::uint8_t Control() const { return levels_[kControl]; }
  // Every write of an output register, the program's and the kernel's alike.
  void Written(std::uint16_t offset, std::uint8_t value);

 private:
  static constexpr int kData = 0;
  static constexpr int kControl = 1;

  int fd_;
  std::uint8_t* levels_;
};

}  // namespace zelkor::ppdev_standin
