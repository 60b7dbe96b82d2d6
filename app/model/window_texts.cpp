#include "app/model/window_texts.h"

#include <cstdio>

#include "line_protocol/line_protocol.h"

namespace zelkor {

namespace {

constexpr const char* kNotFoundText = "Программатор не найден.";
constexpr const char* kLatchErrorText = "Ошибка программатора 595/157";
constexpr const char* kCountErrorText = "Ошибка счета.";
constexpr const char* kNotBlankText = "ПЗУ не чистая!";
constexpr const char* kBlankText = "ПЗУ чистая";
constexpr const char* kReadCountSuffix = " байт, отличных от FF.";
constexpr const char* kNotProgrammableText = "ПЗУ не программируется!";
constexpr const char* kWrittenWithoutErrorsText = "ПЗУ записана без ошибок.";
constexpr const char* kMismatchPrefix = "Обнаружено ";
constexpr const char* kMismatchSuffix = " неверно записанных байт.";
constexpr const char* kEmptySocketWarning =
    "Перед началом проверки убедитесь, что в панель программатора ничего не установлено!";
// Each line ends in a line feed followed by a carriage return, as the operator's box shows.
constexpr const char* kDelayTestMessage =
    "Тест формирования задержки.\n\r"
    "Проверьте частоту сигнала на выводе VPP (22 pin).\n\r"
    "Она должна быть равна 50 Гц. (меандр, 5Vpp)\n\r"
    "Тест длится 10 секунд.";
constexpr const char* kDelayTestDoneText = "Тест завершен!";

constexpr const char* kInitialisingText = "Инициализация...";
constexpr const char* kBlankCheckingText = "Проверка чистоты...";
constexpr const char* kCounterTestText = "Тест счетчиков...";
constexpr const char* kLatchTestText = "Тест ввода-вывода...";
constexpr const char* kVoltageCheckText = "Проверка напряжений";
constexpr const char* kDelayTestStatus = "Проверка формирования задержки";

constexpr const char* kReadingPrefix = "Читаем адрес ";
constexpr const char* kNormalPrefix = "Пишем адрес ";
constexpr const char* kRapidPhase1Prefix = "Фаза 1, программирование ";
constexpr const char* kRapidPhase2Prefix = "Фаза 2, проверка и восстановление ";
constexpr const char* kVerifyPrefix = "Проверка адреса ";

constexpr const char* kOverwriteQuestion = "Микросхема содержит информацию, все равно записывать?";

// The supply's text has never had a space before its 0 V level.
std::string VoltageText(SupplyRail rail, std::uint8_t volts) {
  if (rail == SupplyRail::Vcc) {
    switch (volts) {
      case kVolts0:
        return "Напряжение питания VCC= 0 Вольт";
      case kVolts5:
        return "Напряжение питания VCC = 5 Вольт";
      case kVolts6:
        return "Напряжение питания VCC = 6 Вольт";
    }
  } else {
    switch (volts) {
      case kVolts0:
        return "Напряжение программирования VPP = 0 Вольт";
      case kVolts5:
        return "Напряжение программирования VPP = 5 Вольт";
      case kVolts12:
        return "Напряжение программирования VPP = 12.75 Вольт";
    }
  }
  return {};
}

const char* PassPrefix(Pass pass) {
  switch (pass) {
    case Pass::BlankCheck:
    case Pass::Read:
      return kReadingPrefix;
    case Pass::Programming:
      return kNormalPrefix;
    case Pass::RapidPhase1:
      return kRapidPhase1Prefix;
    case Pass::RapidPhase2:
      return kRapidPhase2Prefix;
    case Pass::Verify:
      return kVerifyPrefix;
    case Pass::CounterTest:
    case Pass::LatchTest:
    case Pass::VoltageCheck:
    case Pass::DelayTest:
      break;
  }
  return "";
}

}  // namespace

std::string ProgressAddress(std::uint16_t address) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(address));
  return digits;
}

std::string MessageText(const OperatorMessage& message) {
  switch (message.kind) {
    case MessageKind::NotFound:
      return kNotFoundText;
    case MessageKind::LatchFault:
      return kLatchErrorText;
    case MessageKind::CountError:
      return kCountErrorText;
    case MessageKind::NotBlank:
      return kNotBlankText;
    case MessageKind::Blank:
      return kBlankText;
    case MessageKind::BytesRead:
      return std::to_string(message.count) + kReadCountSuffix;
    case MessageKind::NotProgrammable:
      return kNotProgrammableText;
    case MessageKind::WrittenWithoutErrors:
      return kWrittenWithoutErrorsText;
    case MessageKind::Mismatches:
      return kMismatchPrefix + std::to_string(message.count) + kMismatchSuffix;
    case MessageKind::EmptySocketWarning:
      return kEmptySocketWarning;
    case MessageKind::VoltageLevel:
      return VoltageText(message.rail, message.volts);
    case MessageKind::DelayTest:
      return kDelayTestMessage;
    case MessageKind::DelayTestDone:
      return kDelayTestDoneText;
  }
  return {};
}

std::string StatusText(const StatusReport& status) {
  switch (status.kind) {
    case StatusKind::Initialising:
      return kInitialisingText;
    case StatusKind::BlankChecking:
      return kBlankCheckingText;
    case StatusKind::CounterTest:
      return kCounterTestText;
    case StatusKind::LatchTest:
      return kLatchTestText;
    case StatusKind::VoltageCheck:
      return kVoltageCheckText;
    case StatusKind::DelayTest:
      return kDelayTestStatus;
    case StatusKind::PassAddress:
      return PassPrefix(status.pass) + ProgressAddress(status.address);
  }
  return {};
}

std::string QuestionText(Question question) {
  switch (question) {
    case Question::OverwriteNotBlank:
      return kOverwriteQuestion;
  }
  return {};
}

}  // namespace zelkor
