#include "app/cli/operator_words.h"

#include <fmt/format.h>

#include "app/model/window_texts.h"
#include "line_protocol/line_protocol.h"

namespace zelkor::cli {

namespace {

// One text per level, as the window has them: its translations keep the window's own.
const char* VoltageWords(SupplyRail rail, std::uint8_t volts) {
  if (rail == SupplyRail::Vcc) {
    switch (volts) {
      case kVolts0:
        return Marked("supply voltage VCC is now 0 V");
      case kVolts5:
        return Marked("supply voltage VCC is now 5 V");
      case kVolts6:
        return Marked("supply voltage VCC is now 6 V");
    }
  } else {
    switch (volts) {
      case kVolts0:
        return Marked("programming voltage VPP is now 0 V");
      case kVolts5:
        return Marked("programming voltage VPP is now 5 V");
      case kVolts12:
        return Marked("programming voltage VPP is now 12.75 V");
    }
  }
  return Marked("a voltage the board does not set");
}

const char* PassWords(Pass pass) {
  switch (pass) {
    case Pass::BlankCheck:
      return Marked("blank check {address}");
    case Pass::Read:
      return Marked("reading {address}");
    case Pass::Programming:
      return Marked("programming {address}");
    case Pass::RapidPhase1:
      return Marked("phase 1, programming {address}");
    case Pass::RapidPhase2:
      return Marked("phase 2, verify and restore {address}");
    case Pass::Verify:
      return Marked("verifying {address}");
    case Pass::CounterTest:
      return Marked("counter test {address}");
    case Pass::LatchTest:
      return Marked("latch test {address}");
    case Pass::VoltageCheck:
      return Marked("voltage check {address}");
    case Pass::DelayTest:
      return Marked("delay test {address}");
  }
  return "";
}

}  // namespace

std::string MessageWords(const OperatorMessage& message, const Words& words) {
  switch (message.kind) {
    case MessageKind::NotFound:
      return words.Text("no programmer board answered");
    case MessageKind::LatchFault:
      return words.Text("board fault: the data latch (595/157) did not read back what was loaded");
    case MessageKind::CountError:
      return words.Text("board fault: the address counter did not come round");
    case MessageKind::NotBlank:
      return words.Text("the chip is not blank");
    case MessageKind::Blank:
      return words.Text("the chip is blank");
    case MessageKind::BytesRead:
      return words.FormatPlural("{count} byte other than FF read",
                                "{count} bytes other than FF read", message.count,
                                fmt::arg("count", message.count));
    case MessageKind::NotProgrammable:
      return words.Text("the chip does not take programming");
    case MessageKind::WrittenWithoutErrors:
      return words.Text("the chip was written without errors");
    case MessageKind::Mismatches:
      return words.FormatPlural("{count} byte did not verify", "{count} bytes did not verify",
                                message.count, fmt::arg("count", message.count));
    case MessageKind::EmptySocketWarning:
      return words.Text("make sure the programmer's socket is empty before the test starts");
    case MessageKind::VoltageLevel:
      return words.Text(VoltageWords(message.rail, message.volts));
    case MessageKind::DelayTest:
      return words.Text(
          "delay test: VPP (pin 22) must show a 50 Hz square wave of 5 Vpp for 10 seconds");
    case MessageKind::DelayTestDone:
      return words.Text("delay test finished");
  }
  return "";
}

std::string StatusWords(const StatusReport& status, const Words& words) {
  switch (status.kind) {
    case StatusKind::Initialising:
      return words.Text("initialising...");
    case StatusKind::BlankChecking:
      return words.Text("blank check...");
    case StatusKind::CounterTest:
      return words.Text("counter test...");
    case StatusKind::LatchTest:
      return words.Text("latch test...");
    case StatusKind::VoltageCheck:
      return words.Text("voltage check");
    case StatusKind::DelayTest:
      return words.Text("delay test");
    case StatusKind::PassAddress:
      return words.Format(PassWords(status.pass),
                          fmt::arg("address", ProgressAddress(status.address)));
  }
  return "";
}

std::string QuestionWords(Question question, const Words& words) {
  switch (question) {
    case Question::OverwriteNotBlank:
      return words.Text("the chip is not blank: write over it?");
  }
  return "";
}
}  // namespace zelkor::cli
