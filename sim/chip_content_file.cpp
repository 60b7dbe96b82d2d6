/*
 * Reads a whole chip image through ImageFileReader after checking that it is a plain file of
 * exactly the chip's size. Turns any InOutError into text naming the file.
 */
#include "sim/chip_content_file.h"

#include "image_files/image_file.h"
#include "image_files/in_out_error.h"
#include "line_protocol/chip_geometry.h"

namespace zelkor::sim {

std::string LoadChipContent(FileCalls& files, const std::string& path, const char* what,
                            EpromType type, std::vector<std::uint8_t>& content) {
  const std::string named = std::string(what) + " \"" + path + "\"";
  try {
    ImageFileReader file(files, path);
    if (!file.IsPlainFile()) return named + " is not a plain file";
    if (file.Size() != EpromBytes(type)) {
      return named + " has " + std::to_string(file.Size()) + " bytes; a " + ChipName(ChipOf(type)) +
             " holds exactly " + std::to_string(EpromBytes(type));
    }
    // content is assigned only after every check, so a refused or failing file leaves it as it
    // was.
    content = file.Read(EpromBytes(type));
  } catch (const InOutError& error) {
    return named + ": " + ReasonOf(error);
  }
  return {};
}

}  // namespace zelkor::sim
