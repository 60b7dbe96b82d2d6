#include "tests/ppdev_standin/standin_settings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace zelkor::ppdev_standin {

namespace {

// An unset variable reads as an empty string, so callers treat unset and set-but-empty alike.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Maps each ZELKOR_PPDEV_MODE word to its Mode. A word not in this table leaves the mode at its
// default.
constexpr std::array<std::pair<const char*, Mode>, 6> kModes{{
    {"normal", Mode::kNormal},
    {"irq", Mode::kIrq},
    {"eacces", Mode::kNoAccess},
    {"ebusy", Mode::kNodeBusy},
    {"lp", Mode::kPrinterHolds},
    {"none", Mode::kNoPort},
}};

// The highest base whose three registers still fit the 16-bit I/O space.
constexpr unsigned long kHighestBase = 0xFFFD;
constexpr char kPortSeparator = ',';
constexpr char kWhatSeparator = ':';

// strtoul with base 0 takes "0x378" as hex, "888" as decimal and a leading 0 as octal. The whole
// text must be used, so "0x378z" is refused. The explicit '-' test is needed because strtoul
// accepts a sign and wraps "-1" to a huge value. Zero is refused as a base.
std::optional<std::uint16_t> ParseBase(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long base = std::strtoul(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || text.front() == '-' || base == 0 || base > kHighestBase) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(base);
}

// One entry such as "0x378:empty" splits at its first colon into base 0x378 and "empty", giving
// PortSetting{0x378, false}. An entry without a colon, or with any word other than board or empty,
// is refused.
std::optional<PortSetting> ParsePort(const std::string& entry) {
  const std::size_t colon = entry.find(kWhatSeparator);
  if (colon == std::string::npos) return std::nullopt;
  const std::optional<std::uint16_t> base = ParseBase(entry.substr(0, colon));
  const std::string what = entry.substr(colon + 1);
  if (!base || (what != "board" && what != "empty")) return std::nullopt;
  return PortSetting{*base, what == "board"};
}

}  // namespace

std::optional<std::vector<PortSetting>> ParsePorts(const std::string& text, std::string& error) {
  std::vector<PortSetting> ports;
  std::istringstream entries(text);
  std::string entry;
  // getline yields no entry for a trailing comma, so "0x378:board," would pass here; the check
  // after the loop catches it. A leading or doubled comma yields an empty entry, which ParsePort
  // refuses.
  while (std::getline(entries, entry, kPortSeparator)) {
    const std::optional<PortSetting> port = ParsePort(entry);
    if (!port) {
      error = "bad port \"" + entry + "\" in ZELKOR_PPDEV_PORTS (BASE:board or BASE:empty)";
      return std::nullopt;
    }
    // Bases are compared as numbers, so "0x378:board,888:empty" is refused: 888 is 0x378.
    const bool taken = std::ranges::any_of(
        ports, [&](const PortSetting& other) { return other.base == port->base; });
    if (taken) {
      error = "two ports at one base in ZELKOR_PPDEV_PORTS: " + entry;
      return std::nullopt;
    }
    ports.push_back(*port);
  }
  // ports.empty() is tested first, so text.back() is only reached when text is not empty.
  if (ports.empty() || text.back() == kPortSeparator) {
    error = "no port or an empty one in ZELKOR_PPDEV_PORTS \"" + text + "\"";
    return std::nullopt;
  }
  return ports;
}

// error is only written, never cleared, so a caller sees the last bad setting's text. A settings
// value is still returned with that setting at its default.
std::optional<Settings> SettingsFromEnvironment(std::string& error) {
  Settings settings;
  settings.dir = Variable("ZELKOR_PPDEV_DIR");
  if (settings.dir.empty()) return std::nullopt;
  if (const std::string mode = Variable("ZELKOR_PPDEV_MODE"); !mode.empty()) {
    bool known = false;
    // There is no break, but the names are distinct, so at most one entry matches.
    for (const auto& [name, value] : kModes) {
      if (mode == name) {
        settings.mode = value;
        known = true;
      }
    }
    if (!known) error = "unknown ZELKOR_PPDEV_MODE " + mode;
  }
  if (const std::string ports = Variable("ZELKOR_PPDEV_PORTS"); !ports.empty()) {
    // On a bad list the default single port at 0x378 with the board stays in place.
    if (std::optional<std::vector<PortSetting>> parsed = ParsePorts(ports, error)) {
      settings.ports = std::move(*parsed);
    }
  }
  const std::string chip = Variable("ZELKOR_PPDEV_CHIP");
  // "27c512" and an unset chip keep the default C27C512, so only 27c256 changes the type.
  if (chip == "27c256") {
    settings.chip = sim::EpromType::C27C256;
  } else if (!chip.empty() && chip != "27c512") {
    error = "unknown ZELKOR_PPDEV_CHIP " + chip;
  }
  settings.image = Variable("ZELKOR_PPDEV_IMAGE");
  return settings;
}

}  // namespace zelkor::ppdev_standin
