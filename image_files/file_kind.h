// What stands at a path, as far as an image cares: only a plain file holds one.
#pragma once

#include <sys/stat.h>

namespace zelkor {

enum class FileKind { Plain, NamedPipe, Device, Socket, Other };

constexpr FileKind FileKindOf(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return FileKind::Plain;
    case S_IFIFO:
      return FileKind::NamedPipe;
    case S_IFCHR:
    case S_IFBLK:
      return FileKind::Device;
    case S_IFSOCK:
      return FileKind::Socket;
    default:
      return FileKind::Other;
  }
}

}  // namespace zelkor
