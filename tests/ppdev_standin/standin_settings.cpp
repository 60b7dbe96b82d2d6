#include "tests/ppdev_standin/standin_settings.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace zelkor::ppdev_standin {

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

constexpr std::array<std::pair<const char*, Mode>, 6> kModes{{
    {"normal", Mode::kNormal},
    {"irq", Mode::kIrq},
    {"eacces", Mode::kNoAccess},
    {"ebusy", Mode::kNodeBusy},
    {"lp", Mode::kPrinterHolds},
    {"none", Mode::kNoPort},
}};

}  // namespace

std::optional<Settings> SettingsFromEnvironment(std::string& error) {
  Settings settings;
  settings.dir = Variable("ZELKOR_PPDEV_DIR");
  if (settings.dir.empty()) return std::nullopt;
  if (const std::string mode = Variable("ZELKOR_PPDEV_MODE"); !mode.empty()) {
    bool known = false;
    for (const auto& [name, value] : kModes) {
      if (mode == name) {
        settings.mode = value;
        known = true;
      }
    }
    if (!known) error = "unknown ZELKOR_PPDEV_MODE " + mode;
  }
  const std::string chip = Variable("ZELKOR_PPDEV_CHIP");
  if (chip == "27c256") {
    settings.chip = sim::EpromType::C27C256;
  } else if (!chip.empty() && chip != "27c512") {
    error = "unknown ZELKOR_PPDEV_CHIP " + chip;
  }
  settings.image = Variable("ZELKOR_PPDEV_IMAGE");
  return settings;
}

}  // namespace zelkor::ppdev_standin
