// The window's words for each value the operations tell: the texts its operators know, byte
// for byte, reaching the window's text-level calls.
#include "app/model/window_texts.h"

#include <gtest/gtest.h>

#include "line_protocol/line_protocol.h"
#include "support/recording_feedback.h"

namespace zelkor::testing {
namespace {

// Pairs an operator message with the exact text the window must show for it. The comparison is
// byte for byte, so spacing and punctuation in each entry are part of the check.
struct MessageCase {
  OperatorMessage message;
  const char* text;
};

// Counted messages are tried at edge values, 0 and 65536 bytes read, and the mismatch text keeps
// one form for both 1 and 20. The delay test text separates its lines with \n\r.
const MessageCase kMessages[] = {
    {{MessageKind::NoBoard}, "Программатор не найден."},
    {{MessageKind::LatchFault}, "Ошибка программатора 595/157"},
    {{MessageKind::CountError}, "Ошибка счета."},
    {{MessageKind::NotBlank}, "ПЗУ не чистая!"},
    {{MessageKind::Blank}, "ПЗУ чистая"},
    {{MessageKind::BytesRead, 0}, "0 байт, отличных от FF."},
    {{MessageKind::BytesRead, 65536}, "65536 байт, отличных от FF."},
    {{MessageKind::NotProgrammable}, "ПЗУ не программируется!"},
    {{MessageKind::WrittenWithoutErrors}, "ПЗУ записана без ошибок."},
    {{MessageKind::Mismatches, 1}, "Обнаружено 1 неверно записанных байт."},
    {{MessageKind::Mismatches, 20}, "Обнаружено 20 неверно записанных байт."},
    {{MessageKind::EmptySocketWarning},
     "Перед началом проверки убедитесь, что в панель программатора ничего не установлено!"},
    {VoltageMessage(SupplyRail::Vcc, kVolts0), "Напряжение питания VCC= 0 Вольт"},
    {VoltageMessage(SupplyRail::Vcc, kVolts5), "Напряжение питания VCC = 5 Вольт"},
    {VoltageMessage(SupplyRail::Vcc, kVolts6), "Напряжение питания VCC = 6 Вольт"},
    {VoltageMessage(SupplyRail::Vpp, kVolts0), "Напряжение программирования VPP = 0 Вольт"},
    {VoltageMessage(SupplyRail::Vpp, kVolts5), "Напряжение программирования VPP = 5 Вольт"},
    {VoltageMessage(SupplyRail::Vpp, kVolts12), "Напряжение программирования VPP = 12.75 Вольт"},
    {{MessageKind::DelayTest},
     "Тест формирования задержки.\n\r"
     "Проверьте частоту сигнала на выводе VPP (22 pin).\n\r"
     "Она должна быть равна 50 Гц. (меандр, 5Vpp)\n\r"
     "Тест длится 10 секунд."},
    {{MessageKind::DelayTestDone}, "Тест завершен!"},
};

struct StatusCase {
  StatusReport status;
  const char* text;
};

// PassAddressReport entries show each pass's prefix followed by the address as four uppercase hex
// digits, padded with zeros, so 0x00AB appears as 00AB.
const StatusCase kStatuses[] = {
    {{StatusKind::Initialising}, "Инициализация..."},
    {{StatusKind::BlankChecking}, "Проверка чистоты..."},
    {{StatusKind::CounterTest}, "Тест счетчиков..."},
    {{StatusKind::LatchTest}, "Тест ввода-вывода..."},
    {{StatusKind::VoltageCheck}, "Проверка напряжений"},
    {{StatusKind::DelayTest}, "Проверка формирования задержки"},
    {PassAddressReport(Pass::BlankCheck, 0x0000), "Читаем адрес 0000"},
    {PassAddressReport(Pass::Read, 0x7FFE), "Читаем адрес 7FFE"},
    {PassAddressReport(Pass::Programming, 0x0400), "Пишем адрес 0400"},
    {PassAddressReport(Pass::RapidPhase1, 0xFC00), "Фаза 1, программирование FC00"},
    {PassAddressReport(Pass::RapidPhase2, 0xFFFC), "Фаза 2, проверка и восстановление FFFC"},
    {PassAddressReport(Pass::Verify, 0x00AB), "Проверка адреса 00AB"},
};

TEST(WindowTexts, EachMessageIsShownInItsBoxAsItsText) {
  for (const MessageCase& c : kMessages) {
    // A fresh RecordingFeedback is used per case, so its events hold only what this one Tell
    // produced: a single entry, message: followed by the text.
    RecordingFeedback window;
    window.Tell(c.message);
    EXPECT_EQ(window.events, std::vector<std::string>{std::string("message:") + c.text});
  }
}

TEST(WindowTexts, EachStatusIsShownOnTheStatusLineAsItsText) {
  for (const StatusCase& c : kStatuses) {
    // Likewise, each ShowStatus call must produce exactly one status: entry.
    RecordingFeedback window;
    window.ShowStatus(c.status);
    EXPECT_EQ(window.events, std::vector<std::string>{std::string("status:") + c.text});
  }
}

TEST(WindowTexts, TheQuestionIsAskedAndItsAnswerReturned) {
  for (const ConfirmAnswer answer :
       {ConfirmAnswer::Yes, ConfirmAnswer::No, ConfirmAnswer::Cancel}) {
    RecordingFeedback window;
    // The answer is queued before Ask, which must return it unchanged and record the
    // OverwriteNotBlank question text once under confirm:.
    window.answers = {answer};
    EXPECT_EQ(window.Ask(Question::OverwriteNotBlank), answer);
    EXPECT_EQ(window.events, std::vector<std::string>{
                                 "confirm:Микросхема содержит информацию, все равно записывать?"});
  }
}

// A read names the chip as the buffer's source; a write adds that the chip holds what the
// line named, after whatever it said.
TEST(WindowTexts, BufferEventsSetOrExtendTheBufferLine) {
  // The line starts from a file-load text set directly, not from a buffer event.
  RecordingFeedback window;
  window.SetBufferStatus("В буфере данные из файла \"fw.bin\"");
  window.BufferChanged(BufferEvent::WrittenToChip);
  EXPECT_EQ(window.bufferStatus, "В буфере данные из файла \"fw.bin\", записаны в ПЗУ");
  // A read replaces the whole line, dropping the earlier file name and the write suffix.
  window.BufferChanged(BufferEvent::ReadFromChip);
  EXPECT_EQ(window.bufferStatus, "В буфере данные, считанные из ПЗУ");
  // A second write after the read appends to the read's text in turn, so the suffix follows
  // whatever the last event left.
  window.BufferChanged(BufferEvent::WrittenToChip);
  EXPECT_EQ(window.bufferStatus, "В буфере данные, считанные из ПЗУ, записаны в ПЗУ");
}

}  // namespace
}  // namespace zelkor::testing
