#include "app/shared/run_record_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <span>
#include <sstream>
#include <system_error>

#include "image_files/file_calls.h"
#include "image_files/image_file.h"
#include "image_files/in_out_error.h"
#include "port_access/port_registers.h"

namespace zelkor {

namespace {

constexpr const char* kProgramDir = "zelkor";
constexpr mode_t kPrivateDir = 0700;

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// The directory's entries made durable: a record that goes stays gone after a power cut.
int SyncDirectory(const std::filesystem::path& dir) {
  Descriptor directory(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.Get() < 0) return errno;
  return ::fsync(directory.Get()) == 0 ? 0 : errno;
}

std::string HomeOfUser() {
  const passwd* entry = ::getpwuid(::getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

// A record is a few short lines: anything longer is no record.
constexpr std::size_t kLongestRecord = 4096;

// The whole file into text: 0, or the errno of the call that failed.
int ReadWhole(const std::filesystem::path& file, std::string& text) {
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.Get() < 0) return errno;
  char block[kLongestRecord];
  while (text.size() <= kLongestRecord) {
    const ssize_t got = ::read(fd.Get(), block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    text.append(block, static_cast<std::size_t>(got));
  }
  return 0;
}

// What a run finds in one port's record file.
void CheckRecord(const std::filesystem::path& dir, std::uint16_t base,
                 const std::filesystem::path& procRoot, RecordCheck& check) {
  const std::filesystem::path file = RecordFile(dir, base);
  std::string text;
  // No record can be where its directory is missing or no directory: that is for the run's
  // own record to say, once, should it need one.
  if (const int error = ReadWhole(file, text); error != 0) {
    if (error != ENOENT && error != ENOTDIR) {
      check.troubles.push_back({RecordTroubleKind::Unreadable, file, error});
    }
    return;
  }
  const std::optional<RunRecord> record =
      text.size() > kLongestRecord ? std::nullopt : ParseRecord(text);
  if (record && StillRunning(*record, procRoot)) return;
  if (record) {
    check.killed.push_back(*record);
  } else {
    check.troubles.push_back({RecordTroubleKind::NotARecord, file});
  }
}

}  // namespace

std::filesystem::path RecordDirectoryOf(const char* xdgStateHome, const char* home) {
  if (xdgStateHome && std::filesystem::path(xdgStateHome).is_absolute()) {
    return std::filesystem::path(xdgStateHome) / kProgramDir;
  }
  if (home && *home != '\0') return std::filesystem::path(home) / ".local/state" / kProgramDir;
  return {};
}

std::filesystem::path RecordDirectory() {
  const char* home = std::getenv("HOME");
  const std::string userHome = home ? std::string() : HomeOfUser();
  return RecordDirectoryOf(std::getenv("XDG_STATE_HOME"), home ? home : userHome.c_str());
}

std::filesystem::path RecordFile(const std::filesystem::path& dir, std::uint16_t base) {
  std::ostringstream name;
  name << "programming-0x" << std::hex << base;
  return dir / name.str();
}

int WriteRecord(const std::filesystem::path& dir, const RunRecord& record) {
  if (dir.empty()) return ENOENT;
  std::error_code made;
  std::filesystem::create_directories(dir.parent_path(), made);
  if (made) return made.value();
  if (::mkdir(dir.c_str(), kPrivateDir) != 0 && errno != EEXIST) return errno;
  // Whole or not at all, and on the disk before the programming voltage is: the image files'
  // own save.
  const std::string text = RecordText(record);
  FileCalls calls;
  try {
    SaveImageFile(calls, RecordFile(dir, record.base).string(),
                  std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  } catch (const InOutError& error) {
    return error.SystemError() != 0 ? error.SystemError() : EIO;
  }
  return 0;
}

int RemoveRecord(const std::filesystem::path& dir, std::uint16_t base) {
  if (::unlink(RecordFile(dir, base).c_str()) != 0) return errno == ENOENT ? 0 : errno;
  return SyncDirectory(dir);
}

std::vector<RecordTrouble> RemoveFound(const std::filesystem::path& dir, const RecordCheck& check) {
  std::vector<RecordTrouble> troubles;
  bool removed = false;
  const auto remove = [&](const std::filesystem::path& file) {
    if (::unlink(file.c_str()) == 0) {
      removed = true;
    } else if (errno != ENOENT) {
      troubles.push_back({RecordTroubleKind::NotWritable, file, errno});
    }
  };
  for (const RunRecord& run : check.killed) remove(RecordFile(dir, run.base));
  for (const RecordTrouble& trouble : check.troubles) {
    if (trouble.kind == RecordTroubleKind::NotARecord) remove(trouble.file);
  }
  if (removed) SyncDirectory(dir);
  return troubles;
}

RecordCheck CheckRecords(const std::filesystem::path& dir, const std::filesystem::path& procRoot) {
  RecordCheck check;
  if (dir.empty()) return check;
  for (std::uint16_t base : {kFirstPortBase, kSecondPortBase}) {
    CheckRecord(dir, base, procRoot, check);
  }
  return check;
}

}  // namespace zelkor
