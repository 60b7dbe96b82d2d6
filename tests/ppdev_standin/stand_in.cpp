#include "tests/ppdev_standin/stand_in.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace zelkor::ppdev_standin {

namespace {

constexpr std::string_view kProcParport = "/proc/sys/dev/parport";
constexpr std::string_view kDeviceNode = "/dev/parport0";
constexpr std::string_view kDevicePrefix = "/dev/parport";
// As the kernel prints them: the base and the ECP's upper base, the IRQ or -1.
constexpr const char* kBaseAddr = "888\t1912\n";
constexpr const char* kIrqNumber = "7\n";
constexpr const char* kNoIrq = "-1\n";

std::string ErrnoName(int error) {
  const char* name = strerrorname_np(error);
  return name != nullptr ? name : std::to_string(error);
}

void WriteFile(const std::filesystem::path& path, const char* text) {
  std::ofstream(path) << text;
}

// The register accesses are too many to log; every other request is.
bool IsRegisterAccess(unsigned long request) {
  return request == PPWDATA || request == PPRDATA || request == PPRSTATUS ||
         request == PPWCONTROL || request == PPRCONTROL || request == PPFCONTROL;
}

[[noreturn]] void Refuse(const std::string& why) {
  std::fprintf(stderr, "ppdev stand-in: %s\n", why.c_str());
  std::_Exit(EXIT_FAILURE);
}

}  // namespace

StandIn::StandIn(Settings settings) : settings_(std::move(settings)) {}

StandIn::~StandIn() {
  const std::lock_guard lock(mutex_);
  if (!started_) return;
  std::string exit = "exit open " + std::to_string(files_.size()) + " claimed " +
                     std::to_string(driver_ ? driver_->Claims() : 0);
  if (board_) exit.append(" ").append(board_->Supplies());
  Note(exit);
  while (!files_.empty()) Forget(files_.begin()->first);
  if (board_) {
    if (const std::string error = board_->SaveChip(); !error.empty()) Note("save: " + error);
  }
  board_.reset();
  log_.reset();
  trace_.reset();
}

void StandIn::Start() {
  if (started_) return;
  started_ = true;
  log_ = LineFile::Create(settings_.LogPath());
  trace_ = LineFile::Create(settings_.TracePath());
  if (!log_ || !trace_) Refuse("cannot write in " + settings_.dir);
  // The kernel's files as this run's mode has them, whatever an earlier run left.
  std::error_code ignored;
  std::filesystem::remove_all(settings_.KernelRoot(), ignored);
  const std::filesystem::path parport = settings_.KernelRoot() + std::string(kProcParport);
  std::filesystem::create_directories(parport / "default");
  if (settings_.mode == Mode::kNoPort) return;
  const std::filesystem::path port = parport / "parport0";
  std::filesystem::create_directories(port);
  WriteFile(port / "base-addr", kBaseAddr);
  WriteFile(port / "irq", settings_.mode == Mode::kIrq ? kIrqNumber : kNoIrq);
}

void StandIn::StartDriver() {
  if (driver_) return;
  driver_ = std::make_unique<PpdevDriver>(*this, *this, settings_.mode == Mode::kIrq,
                                          settings_.mode == Mode::kPrinterHolds);
}

std::optional<std::string> StandIn::KernelPath(const char* path) {
  const std::string_view text(path);
  if (!text.starts_with(kProcParport)) return std::nullopt;
  const std::string_view rest = text.substr(kProcParport.size());
  if (!rest.empty() && rest.front() != '/') return std::nullopt;
  const std::lock_guard lock(mutex_);
  Start();
  return settings_.KernelRoot() + std::string(text);
}

bool StandIn::IsDeviceNode(const char* path) {
  return std::string_view(path).starts_with(kDevicePrefix);
}

int StandIn::OpenDevice(const char* path, int flags) {
  const std::lock_guard lock(mutex_);
  Start();
  int error = 0;
  if (std::string_view(path) != kDeviceNode || settings_.mode == Mode::kNoPort) {
    error = ENOENT;
  } else if (settings_.mode == Mode::kNoAccess) {
    error = EACCES;
  } else if (settings_.mode == Mode::kNodeBusy) {
    error = EBUSY;
  }
  if (error != 0) {
    Note(std::string("open ") + path + " " + ErrnoName(error));
    errno = error;
    return -1;
  }
  // A real descriptor, so that its number is the process's own and every other call on it
  // behaves; the driver stands behind it.
  const int fd = ::open("/dev/null", O_RDWR | (flags & O_CLOEXEC));
  if (fd < 0) return -1;
  files_[fd] = std::make_shared<PpdevFile>();
  Note("open " + std::string(path) + " fd " + std::to_string(fd));
  return fd;
}

bool StandIn::Owns(int fd) {
  const std::lock_guard lock(mutex_);
  return files_.contains(fd);
}

int StandIn::Ioctl(int fd, unsigned long request, void* argument) {
  const std::lock_guard lock(mutex_);
  const auto found = files_.find(fd);
  if (found == files_.end()) {
    errno = EBADF;
    return -1;
  }
  StartDriver();
  const int error = driver_->Ioctl(*found->second, request, argument);
  if (error != 0 || !IsRegisterAccess(request)) {
    Note("ioctl fd " + std::to_string(fd) + " " + RequestName(request) + " " +
         (error != 0 ? ErrnoName(error) : "0"));
  }
  if (error == 0) return 0;
  errno = error;
  return -1;
}

void StandIn::Duplicated(int fd, int newFd) {
  const std::lock_guard lock(mutex_);
  if (newFd < 0 || newFd == fd) return;
  const auto found = files_.find(fd);
  const std::shared_ptr<PpdevFile> file = found != files_.end() ? found->second : nullptr;
  // dup2 and dup3 closed whatever newFd was.
  if (files_.contains(newFd)) Forget(newFd);
  if (!file) return;
  files_[newFd] = file;
  Note("dup fd " + std::to_string(fd) + " to " + std::to_string(newFd));
}

int StandIn::Close(int fd, int (*closeCall)(int)) {
  const std::lock_guard lock(mutex_);
  if (files_.contains(fd)) {
    Note("close fd " + std::to_string(fd));
    Forget(fd);
  }
  return closeCall(fd);
}

void StandIn::Forget(int fd) {
  const auto found = files_.find(fd);
  const std::shared_ptr<PpdevFile> file = found->second;
  files_.erase(found);
  // The open file goes with its last descriptor.
  if (file.use_count() == 1 && driver_) driver_->Release(*file);
}

int StandIn::RefusePortInstructions(const std::string& call) {
  {
    const std::lock_guard lock(mutex_);
    Start();
    Note(call + " EPERM");
  }
  errno = EPERM;
  return -1;
}

BoardBehindPort& StandIn::Board() {
  if (!board_) {
    std::string error;
    board_ = BoardBehindPort::Assemble(settings_, *trace_, error);
    if (!board_) Refuse(error);
    // The levels the port kept from the process before.
    Note("levels at start " + board_->Supplies());
  }
  return *board_;
}

void StandIn::Write(std::uint16_t offset, std::uint8_t value, Writer writer) {
  Board().Write(offset, value, writer);
  // Where a run stands: the supplies switched on for a read, the programming voltage for a
  // write, and off again.
  if (const std::optional<std::string> supplies = board_->ChangedSupplies()) Note(*supplies);
}

std::uint8_t StandIn::Read(std::uint16_t offset) {
  return Board().Read(offset);
}

void StandIn::Note(const std::string& line) {
  if (!log_) return;
  log_->Add(line);
  // Few lines, each at once: a process that dies still leaves what it did.
  log_->Flush();
}

}  // namespace zelkor::ppdev_standin
