/*
 * Turns the operations' message, status and question values into the window's texts by looking up
 * each kind's row and, where needed, filling in a count or an address.
 */
#include "app/model/window_texts.h"

#include <string_view>

#include "app/shared/operator_texts.h"

namespace zelkor {

namespace {

constexpr std::string_view kCountField = "{count}";

// The window's text with the count written where {count} stands.
std::string WithCount(const char* text, int count) {
  std::string filled = text;
  // Only the first {count} is replaced; a text without one comes back unchanged.
  if (const auto at = filled.find(kCountField); at != std::string::npos) {
    filled.replace(at, kCountField.size(), std::to_string(count));
  }
  return filled;
}

}  // namespace

std::string WindowText(const OperatorMessage& message) {
  if (message.kind == MessageKind::VoltageLevel) {
    const VoltageRow* level = VoltageRowOf(message.rail, message.volts);
    // A rail and voltage pair with no row gives an empty text.
    return level ? level->window : "";
  }
  return WithCount(RowOf(message.kind).window, message.count);
}

std::string WindowText(const StatusReport& status) {
  if (status.kind == StatusKind::PassAddress) {
    return RowOf(status.pass).windowPrefix + ProgressAddress(status.address);
  }
  return RowOf(status.kind).window;
}

std::string WindowText(Question question) {
  return RowOf(question).window;
}

}  // namespace zelkor
