#include "app/cli/run_log.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "line_protocol/termination.h"

namespace zelkor::cli {

namespace {

// O_APPEND: each line lands whole at the end, also beside another writer. O_NONBLOCK: a
// named pipe without a reader is refused at once instead of waiting for one.
constexpr int kOpenFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
constexpr mode_t kNewFileMode = 0666;
// How often a wait for a pipe's reader looks at the termination note.
constexpr int kSignalLookMilliseconds = 100;

CliMessage OpenRefusal(const std::string& path, int errorNumber) {
  // What O_NONBLOCK gives for a named pipe that no program has open for reading.
  if (errorNumber == ENXIO) return FileMessage(CliMessageKind::LogWithoutReader, path);
  CliMessage message = FileMessage(CliMessageKind::LogNotOpened, path);
  message.systemError = errorNumber;
  return message;
}

}  // namespace

std::unique_ptr<RunLog> RunLog::Open(const std::string& path, std::optional<CliMessage>& error) {
  const int fd = ::open(path.c_str(), kOpenFlags, kNewFileMode);
  if (fd < 0) {
    error = OpenRefusal(path, errno);
    return nullptr;
  }
  struct stat info {};
  const bool plainFile = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  return std::make_unique<RunLog>(OpenKey{}, fd, plainFile, path);
}

RunLog::RunLog(OpenKey, int fd, bool plainFile, std::string path)
    : fd_(fd), plainFile_(plainFile), path_(std::move(path)) {}

RunLog::~RunLog() {
  ::close(fd_);
}

std::optional<CliMessage> RunLog::Append(const std::string& line) {
  const std::string text = line + '\n';
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t put = ::write(fd_, text.data() + written, text.size() - written);
    if (put > 0) {
      written += static_cast<std::size_t>(put);
      continue;
    }
    const int errorNumber = put < 0 ? errno : ENOSPC;
    if (errorNumber == EINTR) continue;
    CliMessage failure = FileMessage(CliMessageKind::LogNotWritten, path_);
    if (errorNumber == EAGAIN) {
      if (WaitUntilWritable()) continue;
      failure.kind = CliMessageKind::LogReaderStalled;
    } else {
      failure.systemError = errorNumber;
    }
    TakeBack(written);
    return failure;
  }
  // On the disk before the next chip is asked for: a line the log claims outlives a power cut.
  if (!MadeDurable()) {
    CliMessage failure = FileMessage(CliMessageKind::LogNotWritten, path_);
    failure.systemError = errno;
    TakeBack(written);
    return failure;
  }
  return std::nullopt;
}

bool RunLog::MadeDurable() const {
  int result;
  do {
    result = ::fdatasync(fd_);
  } while (result != 0 && errno == EINTR);
  // A pipe or a terminal keeps nothing to sync: its reader has the line.
  return result == 0 || (!plainFile_ && (errno == EINVAL || errno == EROFS));
}

bool RunLog::WaitUntilWritable() const {
  for (;;) {
    if (TerminationRequested()) return false;
    pollfd output{fd_, POLLOUT, 0};
    // Ready, or an error that the next write names.
    if (::poll(&output, 1, kSignalLookMilliseconds) > 0) return true;
  }
}

// A line cut short by a full disk or a file size limit goes again: the log holds whole lines.
void RunLog::TakeBack(std::size_t partWritten) const {
  if (partWritten == 0 || !plainFile_) return;
  const off_t end = ::lseek(fd_, 0, SEEK_CUR);
  if (end >= static_cast<off_t>(partWritten)) {
    [[maybe_unused]] const int cut = ::ftruncate(fd_, end - static_cast<off_t>(partWritten));
  }
}

}  // namespace zelkor::cli
