#include "tests/ppdev_standin/stand_in.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace zelkor::ppdev_standin {

namespace {

constexpr std::string_view kProcParport = "/proc/sys/dev/parport";
constexpr std::string_view kSysParport = "/sys/class/parport";
constexpr std::string_view kDeviceDirectory = "/dev/";
constexpr std::string_view kDevicePrefix = "/dev/parport";
// The kernel's parport_pc gives a port without its own ECP registers this upper base.
constexpr unsigned kUpperBaseOffset = 0x400;
constexpr const char* kIrqNumber = "7\n";
constexpr const char* kNoIrq = "-1\n";
// The device that has the port claimed right now: no process holds a port between runs.
constexpr const char* kNoActiveDevice = "none\n";
// The printer driver registers its device on every port under the one name "lp", with the
// kernel's default timeslice in milliseconds.
constexpr const char* kPrinterDevice = "lp";
constexpr const char* kDefaultTimeslice = "200\n";
// udev gives the nodes to root and the group lp, which alone may open them besides root.
constexpr mode_t kNodeMode = S_IFCHR | 0660;
constexpr uid_t kNodeOwner = 0;
constexpr const char* kNodeGroupName = "lp";
// lp's number in Debian's base system, for a machine that has no such group.
constexpr gid_t kNodeGroupFallback = 7;
// ppdev's character device major; the minor is the port's number.
constexpr unsigned kPpdevMajor = 99;
constexpr std::size_t kGroupBufferSize = 4096;

std::string ErrnoName(int error) {
  const char* name = strerrorname_np(error);
  return name != nullptr ? name : std::to_string(error);
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

// As the kernel prints it: the base and the upper base, in decimal.
std::string BaseAddrText(std::uint16_t base) {
  return std::to_string(base) + "\t" + std::to_string(base + kUpperBaseOffset) + "\n";
}

// The register accesses are too many to log; every other request is.
bool IsRegisterAccess(unsigned long request) {
  return request == PPWDATA || request == PPRDATA || request == PPRSTATUS ||
         request == PPWCONTROL || request == PPRCONTROL || request == PPFCONTROL;
}

bool IsUnder(std::string_view path, std::string_view root) {
  if (!path.starts_with(root)) return false;
  const std::string_view rest = path.substr(root.size());
  return rest.empty() || rest.front() == '/';
}

gid_t NodeGroup() {
  group entry{};
  group* found = nullptr;
  std::vector<char> buffer(kGroupBufferSize);
  if (::getgrnam_r(kNodeGroupName, &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr) {
    return kNodeGroupFallback;
  }
  return found->gr_gid;
}

}  // namespace

StandIn::StandIn(Settings settings) : settings_(std::move(settings)) {}

StandIn::~StandIn() {
  const std::lock_guard lock(mutex_);
  if (!started_) return;
  int claims = 0;
  for (const std::unique_ptr<KernelPort>& port : ports_) claims += port->Driver().Claims();
  std::string exit =
      "exit open " + std::to_string(files_.size()) + " claimed " + std::to_string(claims);
  for (const std::unique_ptr<KernelPort>& port : ports_) {
    if (const std::optional<std::string> supplies = port->Supplies()) {
      exit.append(" ").append(*supplies);
    }
  }
  Note(exit);
  while (!files_.empty()) Forget(files_.begin()->first);
  for (const std::unique_ptr<KernelPort>& port : ports_) port->SaveChip();
  ports_.clear();
  log_.reset();
  trace_.reset();
}

void StandIn::Start() {
  if (started_) return;
  started_ = true;
  log_ = LineFile::Create(settings_.LogPath());
  trace_ = LineFile::Create(settings_.TracePath());
  if (!log_ || !trace_) RefuseToRun("cannot write in " + settings_.dir);
  // The kernel's files as this run's mode has them, whatever an earlier run left.
  std::error_code ignored;
  std::filesystem::remove_all(settings_.KernelRoot(), ignored);
  const std::filesystem::path parport = settings_.KernelRoot() + std::string(kProcParport);
  std::filesystem::create_directories(parport / "default");
  std::filesystem::create_directories(settings_.KernelRoot() + std::string(kSysParport));
  if (settings_.mode == Mode::kNoPort) return;
  for (std::size_t number = 0; number < settings_.ports.size(); ++number) {
    ports_.push_back(std::make_unique<KernelPort>(settings_, number, *this, *trace_));
    PublishPort(*ports_.back());
  }
}

// Each port where the kernel lists it: its directory of settings with the devices registered
// on it, and its class entry.
void StandIn::PublishPort(const KernelPort& port) {
  const std::filesystem::path proc =
      settings_.KernelRoot() + std::string(kProcParport) + "/" + port.Name();
  std::filesystem::create_directories(proc);
  WriteFile(proc / "base-addr", BaseAddrText(port.Base()));
  WriteFile(proc / "irq", settings_.mode == Mode::kIrq ? kIrqNumber : kNoIrq);
  const std::filesystem::path devices = proc / "devices";
  std::filesystem::create_directories(devices);
  WriteFile(devices / "active", kNoActiveDevice);
  if (settings_.mode == Mode::kPrinterHolds) {
    std::filesystem::create_directories(devices / kPrinterDevice);
    WriteFile(devices / kPrinterDevice / "timeslice", kDefaultTimeslice);
  }
  std::filesystem::create_directories(settings_.KernelRoot() + std::string(kSysParport) + "/" +
                                      port.Name());
}

KernelPort* StandIn::PortOfNode(std::string_view path) {
  for (const std::unique_ptr<KernelPort>& port : ports_) {
    if (path == std::string(kDeviceDirectory) + port->Name()) return port.get();
  }
  return nullptr;
}

std::optional<std::string> StandIn::KernelPath(const char* path) {
  const std::string_view text(path);
  if (!IsUnder(text, kProcParport) && !IsUnder(text, kSysParport)) return std::nullopt;
  const std::lock_guard lock(mutex_);
  Start();
  return settings_.KernelRoot() + std::string(text);
}

bool StandIn::IsDeviceNode(const char* path) {
  return std::string_view(path).starts_with(kDevicePrefix);
}

std::optional<DeviceNode> StandIn::NodeOf(const char* path) {
  // Outside the lock: the group database may read files through the stand-in's own calls.
  std::call_once(nodeGroupFound_, [this] { nodeGroup_ = NodeGroup(); });
  const std::lock_guard lock(mutex_);
  Start();
  const KernelPort* const port = PortOfNode(path);
  if (port == nullptr) return std::nullopt;
  return DeviceNode{kNodeMode, kNodeOwner, nodeGroup_,
                    makedev(kPpdevMajor, static_cast<unsigned>(port->Number()))};
}

int StandIn::OpenDevice(const char* path, int flags) {
  const std::lock_guard lock(mutex_);
  Start();
  int error = 0;
  KernelPort* const port = PortOfNode(path);
  if (port == nullptr) {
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
  files_[fd] = OpenFile{std::make_shared<PpdevFile>(), port};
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
  const OpenFile& open = found->second;
  const int error = open.port->Driver().Ioctl(*open.file, request, argument);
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
  const std::optional<OpenFile> open =
      found != files_.end() ? std::optional(found->second) : std::nullopt;
  // dup2 and dup3 closed whatever newFd was.
  if (files_.contains(newFd)) Forget(newFd);
  if (!open) return;
  files_[newFd] = *open;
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
  const OpenFile open = found->second;
  files_.erase(found);
  // The open file goes with its last descriptor.
  if (open.file.use_count() == 1) open.port->Driver().Release(*open.file);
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

void StandIn::Note(const std::string& line) {
  if (!log_) return;
  log_->Add(line);
  // Few lines, each at once: a process that dies still leaves what it did.
  log_->Flush();
}

}  // namespace zelkor::ppdev_standin
