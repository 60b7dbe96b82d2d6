// Reading a simulated chip's content from a file: the starting image or the state of a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_files/file_calls.h"
#include "sim/eprom.h"

namespace zelkor::sim {

// The file's bytes into content when it holds exactly the chip; else an error text that names
// the file as what ("image file", "state file") and gives the reason. A directory, a device, a
// pipe or a file of the wrong size is refused, and never waited on.
std::string LoadChipContent(FileCalls& files, const std::string& path, const char* what,
                            EpromType type, std::vector<std::uint8_t>& content);

}  // namespace zelkor::sim
