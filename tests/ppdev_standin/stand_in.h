// The stand-in for the kernel in one process: the files the kernel publishes about its parallel
// ports, each port's /dev/parportN node with its ppdev driver behind it, the refused port
// instructions, and what the process left behind at its exit.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/ppdev_standin/kernel_port.h"
#include "tests/ppdev_standin/line_file.h"
#include "tests/ppdev_standin/ppdev_driver.h"
#include "tests/ppdev_standin/standin_settings.h"

namespace zelkor::ppdev_standin {

// What stat() of a port's node tells, as the kernel and udev make it.
struct DeviceNode {
  mode_t mode;
  uid_t owner;
  gid_t group;
  dev_t device;
};

class StandIn final : public DriverLog {
 public:
  explicit StandIn(Settings settings);
  // The process's exit: the kernel's release of what the program left open, the chip saved,
  // and one "exit ..." line in the log with what the program left.
  ~StandIn() override;
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  // Where a path under /proc/sys/dev/parport or /sys/class/parport lives in the stand-in's
  // kernel files; none for every other path.
  std::optional<std::string> KernelPath(const char* path);
  static bool IsDeviceNode(const char* path);
  // The node of a port the stand-in has; none, as for a node that does not exist, for any other.
  std::optional<DeviceNode> NodeOf(const char* path);
  // A descriptor of a new open file of the node, or -1 with errno set.
  int OpenDevice(const char* path, int flags);
  bool Owns(int fd);
  // The ioctl's result: 0, or -1 with errno set.
  int Ioctl(int fd, unsigned long request, void* argument);
  // newFd now shares the open file of fd; a descriptor of ours that newFd replaced is gone.
  void Duplicated(int fd, int newFd);
  // Forgets fd, releasing its file at its last descriptor; closeCall then closes it.
  int Close(int fd, int (*closeCall)(int));
  int RefusePortInstructions(const std::string& call);

  void Note(const std::string& line) override;

 private:
  // An open file of a port's node, shared by every descriptor dup'd from it.
  struct OpenFile {
    std::shared_ptr<PpdevFile> file;
    KernelPort* port = nullptr;
  };

  void Start();
  void PublishPort(const KernelPort& port);
  KernelPort* PortOfNode(std::string_view path);
  void Forget(int fd);

  Settings settings_;
  std::recursive_mutex mutex_;
  bool started_ = false;
  std::unique_ptr<LineFile> log_;
  std::unique_ptr<LineFile> trace_;
  std::vector<std::unique_ptr<KernelPort>> ports_;
  std::map<int, OpenFile> files_;
  std::once_flag nodeGroupFound_;
  gid_t nodeGroup_ = 0;
};

}  // namespace zelkor::ppdev_standin
