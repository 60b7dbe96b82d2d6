#include "sim/state_file.h"

#include <filesystem>
#include <system_error>

#include "image_files/image_file.h"
#include "image_files/in_out_error.h"
#include "sim/chip_content_file.h"

namespace zelkor::sim {

namespace {

// The directory that will receive the state file at the end of the run.
std::string CheckStateDirectory(const std::string& statePath) {
  std::filesystem::path directory = std::filesystem::path(statePath).parent_path();
  if (directory.empty()) directory = ".";
  std::error_code error;
  const auto status = std::filesystem::status(directory, error);
  if (!std::filesystem::exists(status)) {
    return "the directory of the state file \"" + statePath + "\" does not exist";
  }
  if (!std::filesystem::is_directory(status)) {
    return "the state file \"" + statePath + "\" is not in a directory";
  }
  return {};
}

// What the state file's place has become, where that is why it was not replaced.
std::string WhatItIs(FileKind kind) {
  switch (kind) {
    case FileKind::NamedPipe:
      return "is a named pipe";
    case FileKind::Device:
      return "is a device";
    case FileKind::Socket:
      return "is a socket";
    case FileKind::Plain:
    case FileKind::Other:
      break;
  }
  return "is not a plain file";
}

std::string WriteState(FileCalls& files, const std::string& statePath,
                       const std::vector<std::uint8_t>& content) {
  try {
    SaveImageFile(files, statePath, content);
  } catch (const InOutError& error) {
    const std::string why =
        error.Refused() == FileKind::Plain
            ? ReasonOf(error)
            : WhatItIs(error.Refused()) + ", and an image is saved only into a plain file";
    return "cannot write the state file \"" + statePath + "\": " + why;
  }
  return {};
}

}  // namespace

bool StateFileExists(const std::string& statePath) {
  std::error_code ignored;
  return std::filesystem::exists(statePath, ignored);
}

std::string OpenStateFile(FileCalls& files, const std::string& statePath, EpromType type,
                          std::vector<std::uint8_t>& content,
                          std::unique_ptr<StateFileLock>& lock) {
  if (std::string error = CheckStateDirectory(statePath); !error.empty()) return error;
  std::string error;
  if (!StateFileExists(statePath)) {
    bool alreadyThere = false;
    lock = StateFileLock::Create(statePath, content, alreadyThere, error);
    if (!alreadyThere) return error;
    // Another run made it a moment ago: it is taken as one that was there.
  }
  // Locked before it is read: another run may be about to write it.
  lock = StateFileLock::Take(statePath, error);
  if (!lock) return error;
  return LoadChipContent(files, statePath, "state file", type, content);
}

std::string SaveChipState(FileCalls& files, ProgrammerBoard& board, const std::string& statePath) {
  const Eprom* chip = board.Chip();
  if (statePath.empty() || !chip) return {};
  // Replaced whole or not at all: a failure never leaves half a chip.
  return WriteState(files, statePath, chip->Content());
}

}  // namespace zelkor::sim
