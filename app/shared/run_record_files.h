// The run records on disk: one file per port in the user's state directory, so that a record
// outlives a reboot; written whole or not at all, and read back by the next run before it
// touches the board.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shared/run_record.h"

namespace zelkor {

// $XDG_STATE_HOME/zelkor (an absolute XDG_STATE_HOME only), else HOME/.local/state/zelkor;
// empty where neither names a directory. Either may be null.
std::filesystem::path RecordDirectoryOf(const char* xdgStateHome, const char* home);
// The same for this process's environment.
std::filesystem::path RecordDirectory();

// "programming-0x378" in dir.
std::filesystem::path RecordFile(const std::filesystem::path& dir, std::uint16_t base);

// Written under a temporary name, made durable and renamed over the port's record, with the
// directories made as needed. 0, or the errno of the call that failed.
int WriteRecord(const std::filesystem::path& dir, const RunRecord& record);
// Gone for good: 0 also where there was none, or the errno of the call that failed.
int RemoveRecord(const std::filesystem::path& dir, std::uint16_t base);

enum class RecordTroubleKind {
  Unreadable,   // file, systemError
  NotARecord,   // file: its text is no record; removed once said
  NotWritable,  // file (the directory or the record), systemError
};

struct RecordTrouble {
  RecordTroubleKind kind;
  std::string file;
  int systemError = 0;
  bool operator==(const RecordTrouble&) const = default;
};

struct RecordCheck {
  std::vector<RunRecord> killed;  // runs that no longer exist
  std::vector<RecordTrouble> troubles;
};

// The records of both standard ports, read and left as they are.
RecordCheck CheckRecords(const std::filesystem::path& dir,
                         const std::filesystem::path& procRoot = "/proc");
// Once the check was said: the killed runs' records and the files that held none are
// removed; a live run's record stays. What could not be removed is returned.
std::vector<RecordTrouble> RemoveFound(const std::filesystem::path& dir, const RecordCheck& check);

}  // namespace zelkor
