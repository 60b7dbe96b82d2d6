// Debian 12's libsrecord-dev ships the library's Motorola S-record reader and writer in
// libsrecord but leaves their two headers out. These are the factory functions exactly as the
// library declares and exports them; nothing else of the two classes is used.
#pragma once

#include <srecord/input/file.h>
#include <srecord/output/file.h>

#include <string>

namespace srecord {

class input_file_motorola : public input_file {
 public:
  static pointer create(const std::string& file_name);
};

class output_file_motorola : public output_file {
 public:
  static pointer create(const std::string& file_name);
};

}  // namespace srecord
