// The note a run leaves while it applies programming voltage on a port, so that the run after
// one that was killed there can say what was left half done: which port, chip and operation,
// and which process, known by its id, the boot it ran in and its start time, so that a reused
// process id or a reboot is never taken for the run itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "line_protocol/chip_geometry.h"

namespace zelkor {

// What had programming voltage on the board: the write's passes, or the self test's steps.
enum class VoltageOperation { Write, VoltageSteps };

// A process as the kernel knows it, across reused ids and reboots.
struct ProcessIdentity {
  long long pid = 0;
  std::string bootId;                 // /proc/sys/kernel/random/boot_id
  unsigned long long startTicks = 0;  // field 22 of /proc/PID/stat: clock ticks since boot
  bool operator==(const ProcessIdentity&) const = default;
};

struct RunRecord {
  ProcessIdentity process;
  std::int64_t began = 0;  // seconds since the epoch
  std::uint16_t base = 0;
  std::optional<std::string> device;  // "/dev/parport0"; none: the port instructions
  std::optional<Chip> chip;           // none: the self test, with its empty socket
  VoltageOperation operation = VoltageOperation::Write;
  bool operator==(const RunRecord&) const = default;
};

// One "key value" line for each field.
std::string RecordText(const RunRecord& record);
// None where the text is not a whole record.
std::optional<RunRecord> ParseRecord(const std::string& text);

// The process with that id now, under procRoot ("/proc"); none where there is no such process.
std::optional<ProcessIdentity> IdentityOf(const std::string& pid,
                                          const std::filesystem::path& procRoot);
// This process.
std::optional<ProcessIdentity> OwnIdentity(const std::filesystem::path& procRoot);

// Whether the process that wrote the record is still running: the same boot, and the process
// with its id started at the same tick.
bool StillRunning(const RunRecord& record, const std::filesystem::path& procRoot);

// "write", "voltage_steps": the operation's stable name, in the record and for scripts.
const char* OperationName(VoltageOperation operation);

}  // namespace zelkor
