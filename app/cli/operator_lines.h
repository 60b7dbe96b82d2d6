// The operator's answers to "insert the next chip" in a production run: one line each, from a
// terminal or a pipe. A termination signal ends the wait at once.
#pragma once

#include <optional>
#include <string>

namespace zelkor::cli {

class OperatorLines {
 public:
  virtual ~OperatorLines() = default;
  // The next line without its line feed; nothing at the end of input or on a termination
  // request.
  virtual std::optional<std::string> Next() = 0;
};

// Lines read from a file descriptor one byte at a time, so that nothing beyond the line is
// taken from a pipe that other readers share.
class DescriptorLines final : public OperatorLines {
 public:
  explicit DescriptorLines(int fd) : fd_(fd) {}
  std::optional<std::string> Next() override;

 private:
  int fd_;
  bool ended_ = false;
};

}  // namespace zelkor::cli
