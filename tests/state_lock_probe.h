// Whether a process holds the whole-file lock of a state file, as the kernel's lock table says.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

namespace zelkor::testing {

// The state file exists a moment before its lock is taken.
inline bool Flocked(const std::string& path) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return false;
  std::ifstream locks("/proc/locks");
  const std::string inode = std::to_string(file.st_ino);
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, device;
    fields >> number >> kind >> mode >> access >> pid >> device;
    if (kind == "FLOCK" && device.substr(device.rfind(':') + 1) == inode) {
      return true;
    }
  }
  return false;
}

}  // namespace zelkor::testing
