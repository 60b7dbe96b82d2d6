// What the operations tell the operator, one row per kind: the stable name scripts read, the
// window's text byte for byte, and zelkor-cli's English, which is the catalogue's msgid. The
// window and zelkor-cli look their words up here; a kind without its row, or rows out of the
// kinds' order, does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/shared/words.h"
#include "line_protocol/line_protocol.h"
#include "line_protocol/operator_message.h"

namespace zelkor {

// A message's texts. {count} stands where BytesRead and Mismatches put their count; the
// English of those has a form for one and one for many. VoltageLevel's texts are the level's,
// in kVoltageRows.
struct MessageRow {
  MessageKind kind;
  const char* name;
  const char* window;
  PluralText english;
};

// A stage's texts; PassAddress's are the pass's, in kPassRows.
struct StatusRow {
  StatusKind kind;
  const char* window;
  const char* english;
};

// A pass's status line: the window writes the address after its prefix, zelkor-cli puts it
// where {address} stands.
struct PassRow {
  Pass pass;
  const char* windowPrefix;
  const char* english;
};

struct QuestionRow {
  Question question;
  const char* window;
  const char* english;
};

// A level the board holds for the operator to measure.
struct VoltageRow {
  SupplyRail rail;
  std::uint8_t volts;
  const char* window;
  const char* english;
};

inline constexpr std::array<MessageRow, kMessageKinds> kMessageRows{{
    {MessageKind::NoBoard,
     "board_not_found",
     "Программатор не найден.",
     {Marked("no programmer board answered")}},
    {MessageKind::LatchFault,
     "latch_fault",
     "Ошибка программатора 595/157",
     {Marked("board fault: the data latch (595/157) did not read back what was loaded")}},
    {MessageKind::CountError,
     "count_error",
     "Ошибка счета.",
     {Marked("board fault: the address counter did not come round")}},
    {MessageKind::NotBlank, "not_blank", "ПЗУ не чистая!", {Marked("the chip is not blank")}},
    {MessageKind::Blank, "blank", "ПЗУ чистая", {Marked("the chip is blank")}},
    {MessageKind::BytesRead, "bytes_read", "{count} байт, отличных от FF.",
     MarkedPlural("{count} byte other than FF read", "{count} bytes other than FF read")},
    {MessageKind::NotProgrammable,
     "not_programmable",
     "ПЗУ не программируется!",
     {Marked("the chip does not take programming")}},
    {MessageKind::WrittenWithoutErrors,
     "written_without_errors",
     "ПЗУ записана без ошибок.",
     {Marked("the chip was written without errors")}},
    {MessageKind::Mismatches, "mismatches", "Обнаружено {count} неверно записанных байт.",
     MarkedPlural("{count} byte did not verify", "{count} bytes did not verify")},
    {MessageKind::EmptySocketWarning,
     "empty_socket_warning",
     "Перед началом проверки убедитесь, что в панель программатора ничего не установлено!",
     {Marked("make sure the programmer's socket is empty before the test starts")}},
    {MessageKind::VoltageLevel, "voltage_level", nullptr, {}},
    // Each line ends in a line feed followed by a carriage return, as the operator's box shows.
    {MessageKind::DelayTest,
     "delay_test",
     "Тест формирования задержки.\n\r"
     "Проверьте частоту сигнала на выводе VPP (22 pin).\n\r"
     "Она должна быть равна 50 Гц. (меандр, 5Vpp)\n\r"
     "Тест длится 10 секунд.",
     {Marked("delay test: VPP (pin 22) must show a 50 Hz square wave of 5 Vpp for 10 seconds")}},
    {MessageKind::DelayTestDone,
     "delay_test_done",
     "Тест завершен!",
     {Marked("delay test finished")}},
}};

// The supply's 0 V text has no space before its "=".
inline constexpr std::array<VoltageRow, 6> kVoltageRows{{
    {SupplyRail::Vcc, kVolts0, "Напряжение питания VCC= 0 Вольт",
     Marked("supply voltage VCC is now 0 V")},
    {SupplyRail::Vcc, kVolts5, "Напряжение питания VCC = 5 Вольт",
     Marked("supply voltage VCC is now 5 V")},
    {SupplyRail::Vcc, kVolts6, "Напряжение питания VCC = 6 Вольт",
     Marked("supply voltage VCC is now 6 V")},
    {SupplyRail::Vpp, kVolts0, "Напряжение программирования VPP = 0 Вольт",
     Marked("programming voltage VPP is now 0 V")},
    {SupplyRail::Vpp, kVolts5, "Напряжение программирования VPP = 5 Вольт",
     Marked("programming voltage VPP is now 5 V")},
    {SupplyRail::Vpp, kVolts12, "Напряжение программирования VPP = 12.75 Вольт",
     Marked("programming voltage VPP is now 12.75 V")},
}};

inline constexpr std::array<StatusRow, kStatusKinds> kStatusRows{{
    {StatusKind::Initialising, "Инициализация...", Marked("initialising...")},
    {StatusKind::BlankChecking, "Проверка чистоты...", Marked("blank check...")},
    {StatusKind::CounterTest, "Тест счетчиков...", Marked("counter test...")},
    {StatusKind::LatchTest, "Тест ввода-вывода...", Marked("latch test...")},
    {StatusKind::VoltageCheck, "Проверка напряжений", Marked("voltage check")},
    {StatusKind::DelayTest, "Проверка формирования задержки", Marked("delay test")},
    {StatusKind::PassAddress, nullptr, nullptr},
}};

// The window shows a blank check's addresses as a read's, and the board tests' without words.
inline constexpr std::array<PassRow, kPasses> kPassRows{{
    {Pass::BlankCheck, "Читаем адрес ", Marked("blank check {address}")},
    {Pass::Read, "Читаем адрес ", Marked("reading {address}")},
    {Pass::Programming, "Пишем адрес ", Marked("programming {address}")},
    {Pass::RapidPhase1, "Фаза 1, программирование ", Marked("phase 1, programming {address}")},
    {Pass::RapidPhase2, "Фаза 2, проверка и восстановление ",
     Marked("phase 2, checking and extra pulses {address}")},
    {Pass::Verify, "Проверка адреса ", Marked("verifying {address}")},
    {Pass::CounterTest, "", Marked("counter test {address}")},
    {Pass::LatchTest, "", Marked("latch test {address}")},
    {Pass::VoltageCheck, "", Marked("voltage check {address}")},
    {Pass::DelayTest, "", Marked("delay test {address}")},
}};

inline constexpr std::array<QuestionRow, kQuestions> kQuestionRows{{
    {Question::OverwriteNotBlank, "Микросхема содержит информацию, все равно записывать?",
     Marked("the chip is not blank: write over it?")},
}};

// The bytes a pass has handled, as four upper-case hexadecimal digits.
inline std::string ProgressAddress(std::uint16_t address) {
  return fmt::format("{:04X}", address);
}

// Rows stand at their kind's number: a look-up is an index.
template <typename Row, std::size_t N, typename Key>
constexpr bool InKindOrder(const std::array<Row, N>& rows, Key Row::*key) {
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(rows[i].*key) != i) return false;
  }
  return true;
}
static_assert(InKindOrder(kMessageRows, &MessageRow::kind), "one message row per kind, in order");
static_assert(InKindOrder(kStatusRows, &StatusRow::kind), "one status row per kind, in order");
static_assert(InKindOrder(kPassRows, &PassRow::pass), "one pass row per pass, in order");
static_assert(InKindOrder(kQuestionRows, &QuestionRow::question), "one row per question");

constexpr const MessageRow& RowOf(MessageKind kind) {
  return kMessageRows[static_cast<std::size_t>(kind)];
}
constexpr const StatusRow& RowOf(StatusKind kind) {
  return kStatusRows[static_cast<std::size_t>(kind)];
}
constexpr const PassRow& RowOf(Pass pass) {
  return kPassRows[static_cast<std::size_t>(pass)];
}
constexpr const QuestionRow& RowOf(Question question) {
  return kQuestionRows[static_cast<std::size_t>(question)];
}
// Nothing for a level the board does not set.
constexpr const VoltageRow* VoltageRowOf(SupplyRail rail, std::uint8_t volts) {
  for (const VoltageRow& row : kVoltageRows) {
    if (row.rail == rail && row.volts == volts) return &row;
  }
  return nullptr;
}

}  // namespace zelkor
