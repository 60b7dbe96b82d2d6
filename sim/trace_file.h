// The --trace file of the simulated board, a plain file or a pipe. Lines are gathered in
// memory and appended whole; a pipe's reader that takes nothing holds the run back until it
// reads or a termination request comes, which gives up the rest of the trace. A signal that would
// end the process on the spot (a quit, an abort, a crash, a user or timer signal) first writes
// every whole line gathered so far, never a torn one, and then takes its usual course. Ctrl+C, a
// hang-up and a plain kill never come here: the program closes on them and the file is written out
// when it goes.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace zelkor::sim {

class TraceFile final : public std::streambuf {
  struct OpenKey {
    explicit OpenKey() = default;
  };

 public:
  // Empties or creates the file; none, with the reason in error, when that cannot be done.
  // Only one trace file is open at a time: its signal handlers are the process's.
  static std::unique_ptr<TraceFile> Create(const std::string& path, std::string& error);

  TraceFile(OpenKey, int fd, std::string path);
  // Writes the rest and puts the signals' earlier actions back.
  ~TraceFile() override;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  std::ostream& Stream() { return stream_; }

  // Writes the rest and closes the file: an empty text when every line got in, else why not.
  // A reader that a termination request gave up on is no failure: the run ends interrupted.
  // The signals' earlier actions are back; nothing more gets in.
  std::string Close();

  // What a dying signal still writes: the whole lines not yet written. Async-signal-safe.
  void WriteWholeLines() const;

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;

 private:
  void Append(const char* text, std::size_t count);
  void MakeRoom(std::size_t count);
  // Writes bytes unless the trace was given up; gives it up when they do not all get in.
  void WriteOut(std::size_t count);

  int fd_;
  std::string path_;
  // The errno of the first write that failed; 0 while every one got in.
  int writeError_ = 0;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  // The buffer's first bytes that make whole lines, not yet written.
  std::atomic<std::size_t> wholeLines_{0};
  // Set when a write failed or a termination request ended the wait for a pipe's reader.
  std::atomic<bool> givenUp_{false};
  std::ostream stream_;
};

}  // namespace zelkor::sim
