#include "app/cli/operator_words.h"

#include "app/model/window_texts.h"
#include "line_protocol/line_protocol.h"

namespace zelkor::cli {

namespace {

std::string VoltageWords(SupplyRail rail, std::uint8_t volts) {
  const std::string level = volts == kVolts12 ? "12.75" : std::to_string(volts);
  return rail == SupplyRail::Vcc ? "supply voltage VCC is now " + level + " V"
                                 : "programming voltage VPP is now " + level + " V";
}

const char* PassWords(Pass pass) {
  switch (pass) {
    case Pass::BlankCheck:
      return "blank check";
    case Pass::Read:
      return "reading";
    case Pass::Programming:
      return "programming";
    case Pass::RapidPhase1:
      return "phase 1, programming";
    case Pass::RapidPhase2:
      return "phase 2, verify and restore";
    case Pass::Verify:
      return "verifying";
    case Pass::CounterTest:
      return "counter test";
    case Pass::LatchTest:
      return "latch test";
    case Pass::VoltageCheck:
      return "voltage check";
    case Pass::DelayTest:
      return "delay test";
  }
  return "";
}

}  // namespace

std::string MessageWords(const OperatorMessage& message) {
  switch (message.kind) {
    case MessageKind::NotFound:
      return "no programmer board answered";
    case MessageKind::LatchFault:
      return "board fault: the data latch (595/157) did not read back what was loaded";
    case MessageKind::CountError:
      return "board fault: the address counter did not come round";
    case MessageKind::NotBlank:
      return "the chip is not blank";
    case MessageKind::Blank:
      return "the chip is blank";
    case MessageKind::BytesRead:
      return std::to_string(message.count) + " bytes other than FF read";
    case MessageKind::NotProgrammable:
      return "the chip does not take programming";
    case MessageKind::WrittenWithoutErrors:
      return "the chip was written without errors";
    case MessageKind::Mismatches:
      return std::to_string(message.count) + " bytes did not verify";
    case MessageKind::EmptySocketWarning:
      return "make sure the programmer's socket is empty before the test starts";
    case MessageKind::VoltageLevel:
      return VoltageWords(message.rail, message.volts);
    case MessageKind::DelayTest:
      return "delay test: VPP (pin 22) must show a 50 Hz square wave of 5 Vpp for 10 seconds";
    case MessageKind::DelayTestDone:
      return "delay test finished";
  }
  return "";
}

std::string StatusWords(const StatusReport& status) {
  switch (status.kind) {
    case StatusKind::Initialising:
      return "initialising...";
    case StatusKind::BlankChecking:
      return "blank check...";
    case StatusKind::CounterTest:
      return "counter test...";
    case StatusKind::LatchTest:
      return "latch test...";
    case StatusKind::VoltageCheck:
      return "voltage check";
    case StatusKind::DelayTest:
      return "delay test";
    case StatusKind::PassAddress:
      return std::string(PassWords(status.pass)) + " " + ProgressAddress(status.address);
  }
  return "";
}

std::string QuestionWords(Question question) {
  switch (question) {
    case Question::OverwriteNotBlank:
      return "the chip is not blank: write over it?";
  }
  return "";
}
}  // namespace zelkor::cli
