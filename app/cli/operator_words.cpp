/*
 * Turns what the line protocol tells the operator (messages, status reports and questions) into
 * one line each. Each overload looks up the English text in its kind's row and passes it to words
 * to be said.
 */
#include "app/cli/operator_words.h"

#include <fmt/format.h>

#include "app/shared/operator_texts.h"

namespace zelkor::cli {

std::string CliText(const OperatorMessage& message, const Words& words) {
  if (message.kind == MessageKind::VoltageLevel) {
    const VoltageRow* level = VoltageRowOf(message.rail, message.volts);
    // Looks up the level by rail and volts; a pair with no row gets a fixed marked text instead.
    return words.Text(level ? level->english : Marked("a voltage the board does not set"));
  }
  const PluralText& english = RowOf(message.kind).english;
  // A row with no plural form is said as it is. Otherwise count picks the one or many form and
  // also fills {count}.
  if (english.many == nullptr) return words.Text(english.one);
  return words.FormatPlural(english.one, english.many, message.count,
                            fmt::arg("count", message.count));
}

std::string CliText(const StatusReport& status, const Words& words) {
  if (status.kind == StatusKind::PassAddress) {
    return words.Format(RowOf(status.pass).english,
                        fmt::arg("address", ProgressAddress(status.address)));
  }
  return words.Text(RowOf(status.kind).english);
}

std::string CliText(Question question, const Words& words) {
  return words.Text(RowOf(question).english);
}

}  // namespace zelkor::cli
