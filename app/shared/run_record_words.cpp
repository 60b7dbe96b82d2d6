/*
 * Turns found records and record troubles into one-line messages through Words, with the start
 * time in local time and the port shown as its hex base, followed by its device when one is known.
 */
#include "app/shared/run_record_words.h"

#include <ctime>

namespace zelkor {

std::string LocalTimeText(std::int64_t secondsSinceEpoch) {
  const std::time_t when = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm local{};
  // When local time cannot be worked out, the plain seconds are shown instead.
  if (!::localtime_r(&when, &local)) return std::to_string(secondsSinceEpoch);
  // Sized for a year as wide as the smallest 32-bit int; should strftime still not fit, it returns
  // 0 and the plain seconds are used.
  char text[sizeof "-2147483648-12-31 23:59:59"];
  return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) > 0
             ? text
             : std::to_string(secondsSinceEpoch);
}

std::string PortText(std::uint16_t base, const std::optional<std::string>& device) {
  // 888 with "/dev/parport0" gives "0x378 (/dev/parport0)"; without a device, just "0x378".
  const std::string port = fmt::format("0x{:x}", base);
  return device ? port + " (" + *device + ")" : port;
}

std::string KilledRunLine(const RunRecord& record, const Words& words) {
  const std::string began = LocalTimeText(record.began);
  const std::string port = PortText(record.base, record.device);
  // The self test drives no chip, so its line names none and speaks of the board alone.
  if (record.operation == VoltageOperation::VoltageSteps) {
    return words.Format(
        "an earlier run (process {pid}, begun {began}) was killed in the middle of the self "
        "test's voltage steps on the port at {port}: the board was left powered until now",
        fmt::arg("pid", record.process.pid), fmt::arg("began", began), fmt::arg("port", port));
  }
  return words.Format(
      "an earlier run (process {pid}, begun {began}) was killed in the middle of writing the "
      "{chip} on the port at {port}: the chip in the socket may be half programmed, and the "
      "board was left powered until now",
      fmt::arg("pid", record.process.pid), fmt::arg("began", began),
      fmt::arg("chip", record.chip ? ChipName(*record.chip) : "EPROM"), fmt::arg("port", port));
}

std::string RecordTroubleLine(const RecordTrouble& trouble, const Words& words) {
  switch (trouble.kind) {
    case RecordTroubleKind::Unreadable:
      return words.Format("cannot read {file}, the record of an earlier run's writes: {reason}",
                          fmt::arg("file", trouble.file),
                          fmt::arg("reason", words.SystemText(trouble.systemError)));
    case RecordTroubleKind::NotARecord:
      return words.Format("{file} held no record of a run and was removed",
                          fmt::arg("file", trouble.file));
    // NotWritable breaks out to the shared line below, which also serves any kind not listed in
    // the switch.
    case RecordTroubleKind::NotWritable:
      break;
  }
  return words.Format(
      "cannot keep the record of this run's writes in {file}: {reason}; the run goes on "
      "without it",
      fmt::arg("file", trouble.file), fmt::arg("reason", words.SystemText(trouble.systemError)));
}

}  // namespace zelkor
