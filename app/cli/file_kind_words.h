// What stands at a refused path, worded once for zelkor-cli: its JSON name and its msgid.
#pragma once

#include "app/cli/words.h"
#include "image_files/file_kind.h"

namespace zelkor::cli {

struct FileKindWording {
  const char* name;
  const char* refusal;
};

constexpr FileKindWording WordingOf(FileKind kind) {
  switch (kind) {
    case FileKind::Plain:
      return {"plain", Marked("is not a plain file")};
    case FileKind::NamedPipe:
      return {"named_pipe", Marked("is a named pipe")};
    case FileKind::Device:
      return {"device", Marked("is a device")};
    case FileKind::Socket:
      return {"socket", Marked("is a socket")};
    case FileKind::Other:
      break;
  }
  return {"other", Marked("is not a plain file")};
}

}  // namespace zelkor::cli
