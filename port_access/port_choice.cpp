/*
 * Parses the user's port choice, either a parport name with or without /dev/, giving a port
 * number, or a 0x-prefixed hexadecimal base, and resolves it against the kernel's port list. Text
 * in any other form, or out of range, yields none.
 */
#include "port_access/port_choice.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

#include "port_access/port_registers.h"

namespace zelkor {

namespace {

constexpr std::string_view kDeviceDirectory = "/dev/";
constexpr std::string_view kDeviceName = "parport";
constexpr std::string_view kHexPrefix = "0x";
// The port's three registers fit below the top of the I/O space.
constexpr unsigned long kHighestBase = std::numeric_limits<std::uint16_t>::max() - kControlOffset;

// All of text, in the given radix; none for an empty or partly numeric text.
std::optional<unsigned long> WholeNumber(std::string_view text, int radix) {
  unsigned long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, radix);
  // stop != end rejects trailing text: "3a" in radix 10 stops at the a.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<PortChoice> ParseDevice(std::string_view name) {
  if (!name.starts_with(kDeviceName)) return std::nullopt;
  name.remove_prefix(kDeviceName.size());
  // parport01 is no device the kernel makes.
  if (name.size() > 1 && name.front() == '0') return std::nullopt;
  const std::optional<unsigned long> number = WholeNumber(name, 10);
  // The number must fit an int for PortChoice, so an overlong parport number is refused.
  if (!number || *number > static_cast<unsigned long>(std::numeric_limits<int>::max()))
    return std::nullopt;
  return PortChoice{static_cast<int>(*number), 0};
}

}  // namespace

std::optional<PortChoice> ParsePortChoice(std::string_view text) {
  if (text.starts_with(kDeviceDirectory)) {
    text.remove_prefix(kDeviceDirectory.size());
    return ParseDevice(text);
  }
  if (text.starts_with(kDeviceName)) return ParseDevice(text);
  if (!text.starts_with(kHexPrefix) && !text.starts_with("0X")) return std::nullopt;
  // from_chars takes no 0x prefix itself, so it is cut here; both spellings are two characters
  // long.
  text.remove_prefix(kHexPrefix.size());
  const std::optional<unsigned long> base = WholeNumber(text, 16);
  // Zero and any base whose last register would pass 0xFFFF are refused.
  if (!base || *base == 0 || *base > kHighestBase) return std::nullopt;
  return PortChoice{std::nullopt, static_cast<std::uint16_t>(*base)};
}

std::optional<std::uint16_t> ChosenBase(const PortChoice& choice,
                                        const std::vector<KernelPort>& listed) {
  // A port number resolves only through the kernel's list; a base is accepted when it is standard
  // or listed.
  if (choice.number) {
    const auto found = std::ranges::find(listed, *choice.number, &KernelPort::number);
    if (found == listed.end()) return std::nullopt;
    return found->base;
  }
  if (IsStandardBase(choice.base) ||
      std::ranges::find(listed, choice.base, &KernelPort::base) != listed.end()) {
    return choice.base;
  }
  return std::nullopt;
}

}  // namespace zelkor
