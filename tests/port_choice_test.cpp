// The one port a user names: each form read, everything else refused, and the form found among
// the ports the kernel lists.
#include "port_access/port_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zelkor::testing {
namespace {

TEST(PortChoice, ReadsTheDeviceItsShortNameOrAHexadecimalBaseAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<PortChoice> choice;
  };
  for (const Case& c : {
           Case{"/dev/parport1", PortChoice{1, 0}},
           Case{"parport0", PortChoice{0, 0}},
           Case{"parport12", PortChoice{12, 0}},
           Case{"0x378", PortChoice{std::nullopt, 0x378}},
           Case{"0xdc00", PortChoice{std::nullopt, 0xDC00}},
           Case{"0XDC00", PortChoice{std::nullopt, 0xDC00}},
           Case{"0xFFFD", PortChoice{std::nullopt, 0xFFFD}},
           Case{"378", std::nullopt},  // hexadecimal or decimal? neither is guessed
           Case{"888", std::nullopt},
           Case{"0xFFFE", std::nullopt},  // its control register would lie beyond the I/O space
           Case{"0x0", std::nullopt},
           Case{"0x", std::nullopt},
           Case{"0x378 ", std::nullopt},
           Case{"0x-378", std::nullopt},
           Case{"/dev/parport", std::nullopt},
           Case{"/dev/parport01", std::nullopt},
           Case{"/dev/parport-1", std::nullopt},
           Case{"/dev/lp0", std::nullopt},
           Case{"/dev/usb/lp0", std::nullopt},
           Case{"parport1x", std::nullopt},
           Case{"", std::nullopt},
       }) {
    EXPECT_EQ(ParsePortChoice(c.text), c.choice) << c.text;
  }
}

TEST(PortChoice, NamesAPortOnlyWhereTheKernelListsItOrAtAStandardBase) {
  const std::vector<KernelPort> listed{{0, 0xDC00}, {1, 0x378}};
  struct Case {
    const char* text;
    std::optional<std::uint16_t> base;
  };
  for (const Case& c : {
           Case{"parport0", 0xDC00},
           Case{"/dev/parport1", 0x378},
           Case{"parport2", std::nullopt},
           Case{"0xdc00", 0xDC00},
           Case{"0x278", 0x278},  // the port instructions may reach it
           Case{"0xd010", std::nullopt},
       }) {
    EXPECT_EQ(ChosenBase(ParsePortChoice(c.text).value(), listed), c.base) << c.text;
  }
  EXPECT_EQ(ChosenBase(ParsePortChoice("parport0").value(), {}), std::nullopt);
}

}  // namespace
}  // namespace zelkor::testing
