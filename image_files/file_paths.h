// The parts of a chosen file's path the program shows or works with.
#pragma once

#include <string>

namespace zelkor {

// The chosen path's name without its directory: what follows the last slash.
std::string FileNameOf(const std::string& path);
// The chosen path's directory, up to and including its last slash.
std::string DirectoryOf(const std::string& path);
std::string Quoted(const std::string& name);

}  // namespace zelkor
