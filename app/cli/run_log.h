// The --log file of a production run: one JSON line per chip, each appended whole with one
// write, checked and synced to the disk, so that the log never holds half a line nor claims a
// line it lost.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/cli/cli_message.h"

namespace zelkor::cli {

class RunLog {
  struct OpenKey {
    explicit OpenKey() = default;
  };

 public:
  // Opens path for appending, creating it; none, with why in error, when it cannot be
  // written. Never waits: a named pipe that no program reads is refused.
  static std::unique_ptr<RunLog> Open(const std::string& path, std::optional<CliMessage>& error);

  RunLog(OpenKey, int fd, bool plainFile, std::string path);
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // Appends line and its line feed; nothing once it is there whole and on the disk, else why it
  // is not, with any part of it that got in taken out again. A pipe that takes nothing for now is
  // waited for until a termination signal arrives.
  std::optional<CliMessage> Append(const std::string& line);

 private:
  // False when a termination signal ended the wait.
  bool WaitUntilWritable() const;
  void TakeBack(std::size_t partWritten) const;
  // Whether what was written is on the disk, as far as the file keeps anything; errno says
  // why not.
  bool MadeDurable() const;

  int fd_;
  bool plainFile_;
  std::string path_;
};

}  // namespace zelkor::cli
