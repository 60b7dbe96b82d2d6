/*
 * Turns a run record into "key value" lines and back, and reads a process's identity from a proc
 * tree so that a record's writer can be checked for still running. ParseRecord takes a text only
 * when every required field is there and well formed and no key repeats; keys it does not ask for
 * are ignored. RecordText writes the keys ParseRecord asks for. IdentityOf reads a process's stat
 * line and the boot id under procRoot, and StillRunning compares that identity with the one stored
 * in the record.
 */
#include "app/shared/run_record.h"

#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

namespace zelkor {

namespace {

// The fields of /proc/PID/stat after the command's name, which may hold spaces and brackets
// itself: the start time is the 20th of them (field 22 of the whole line).
constexpr int kStartTimeAfterName = 20;

// Relative, so that joined to procRoot it lands under it: with "/proc" it becomes
// /proc/sys/kernel/random/boot_id.
constexpr const char* kBootIdFile = "sys/kernel/random/boot_id";

// Only text that is a number in full gives a value: "12" gives 12, while "12x", " 12", "" and a
// value beyond Number's range give none, because from_chars must reach the end without error.
template <typename Number>
std::optional<Number> NumberOf(const std::string& text, int base = 10) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value, base);
  if (error != std::errc() || at != end || text.empty()) return std::nullopt;
  return value;
}

// None when the file cannot be opened or has no line; the line comes without its newline, so the
// boot id is stored without it.
std::optional<std::string> FirstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  return line;
}

// The last ')' is searched because the name may hold ')' itself: in "42 (a) b) S 1 …" the fields
// after the final ')' begin with "S", field 3, so the 20th one read is field 22.
std::optional<unsigned long long> StartTicksOf(const std::string& stat) {
  const std::size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(nameEnd + 1));
  std::string field;
  for (int i = 0; i < kStartTimeAfterName; ++i) {
    if (!(fields >> field)) return std::nullopt;
  }
  return NumberOf<unsigned long long>(field);
}

// The reverse of OperationName; an unknown name gives none, and ParseRecord then gives no record.
std::optional<VoltageOperation> OperationNamed(const std::string& name) {
  for (VoltageOperation operation : {VoltageOperation::Write, VoltageOperation::VoltageSteps}) {
    if (name == OperationName(operation)) return operation;
  }
  return std::nullopt;
}

// An unknown chip name gives none, which makes ParseRecord reject a record that has a chip line.
std::optional<Chip> ChipNamed(const std::string& name) {
  for (Chip chip : {Chip::C27C256, Chip::C27C512}) {
    if (name == ChipName(chip)) return chip;
  }
  return std::nullopt;
}

// Lowercase hex with no leading zeros, 888 giving "0x378": the form ParseRecord reads back after
// its "0x".
std::string HexBase(std::uint16_t base) {
  std::ostringstream text;
  text << "0x" << std::hex << base;
  return text.str();
}

// Each line is "key value"; a key given twice is no record.
std::optional<std::map<std::string, std::string>> FieldsOf(const std::string& text) {
  // The split is at the first space, so a value may hold spaces. A blank line, a line with no
  // space, an empty key or an empty value makes the whole text no record.
  std::map<std::string, std::string> fields;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t space = line.find(' ');
    if (space == std::string::npos || space == 0 || space + 1 == line.size()) return std::nullopt;
    if (!fields.emplace(line.substr(0, space), line.substr(space + 1)).second) return std::nullopt;
  }
  return fields;
}

}  // namespace

const char* OperationName(VoltageOperation operation) {
  return operation == VoltageOperation::Write ? "write" : "voltage_steps";
}

std::string RecordText(const RunRecord& record) {
  std::ostringstream text;
  text << "pid " << record.process.pid << '\n'
       << "boot_id " << record.process.bootId << '\n'
       << "start_ticks " << record.process.startTicks << '\n'
       << "began " << record.began << '\n'
       << "port " << HexBase(record.base) << '\n';
  // Device and chip lines are written only when present; ParseRecord takes a missing line as none.
  if (record.device) text << "device " << *record.device << '\n';
  if (record.chip) text << "chip " << ChipName(*record.chip) << '\n';
  text << "operation " << OperationName(record.operation) << '\n';
  return text.str();
}

std::optional<RunRecord> ParseRecord(const std::string& text) {
  const auto fields = FieldsOf(text);
  if (!fields) return std::nullopt;
  const auto field = [&fields](const char* key) -> std::optional<std::string> {
    const auto found = fields->find(key);
    if (found == fields->end()) return std::nullopt;
    return found->second;
  };
  constexpr int kHex = 16;
  // A missing field becomes empty text, which NumberOf rejects, so missing and malformed fail
  // alike.
  const auto pid = NumberOf<long long>(field("pid").value_or(""));
  const auto bootId = field("boot_id");
  const auto ticks = NumberOf<unsigned long long>(field("start_ticks").value_or(""));
  const auto began = NumberOf<std::int64_t>(field("began").value_or(""));
  const std::string port = field("port").value_or("");
  const auto base =
      port.starts_with("0x") ? NumberOf<std::uint16_t>(port.substr(2), kHex) : std::nullopt;
  const auto operation = OperationNamed(field("operation").value_or(""));
  // A pid of zero or below is no record.
  if (!pid || *pid <= 0 || !bootId || !ticks || !began || !base || !operation) return std::nullopt;
  RunRecord record{{*pid, *bootId, *ticks}, *began,       *base,
                   field("device"),         std::nullopt, *operation};
  // No chip line means the self test; a chip line naming no known chip rejects the record.
  if (const auto chip = field("chip")) {
    record.chip = ChipNamed(*chip);
    if (!record.chip) return std::nullopt;
  }
  return record;
}

// pid is used as a path part, so "self" names the calling process.
std::optional<ProcessIdentity> IdentityOf(const std::string& pid,
                                          const std::filesystem::path& procRoot) {
  const auto stat = FirstLine(procRoot / pid / "stat");
  const auto bootId = FirstLine(procRoot / kBootIdFile);
  if (!stat || !bootId) return std::nullopt;
  const auto ticks = StartTicksOf(*stat);
  // The id comes from the stat line's first field, so "self" still yields the real number.
  const auto id = NumberOf<long long>(stat->substr(0, stat->find(' ')));
  if (!ticks || !id) return std::nullopt;
  return ProcessIdentity{*id, *bootId, *ticks};
}

std::optional<ProcessIdentity> OwnIdentity(const std::filesystem::path& procRoot) {
  return IdentityOf("self", procRoot);
}

// A reused pid differs in its start ticks and a reboot in its boot id, so either makes the
// record's run not running.
bool StillRunning(const RunRecord& record, const std::filesystem::path& procRoot) {
  const auto now = IdentityOf(std::to_string(record.process.pid), procRoot);
  return now && *now == record.process;
}

}  // namespace zelkor
