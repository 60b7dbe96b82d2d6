// The board search over every port: the standard bases first as always, then each port on a
// card, each taken for its own search and let go as soon as the next one is had where no board
// answered; the failed search told once, powered down on the last port searched; only the
// board's port kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "fake_port_calls.h"
#include "line_protocol/port_settling.h"
#include "port_access/search_ports.h"

namespace zelkor::testing {
namespace {

constexpr std::uint16_t kCard = 0xDC00;
constexpr std::uint16_t kOtherCard = 0xD010;
constexpr std::uint16_t kThirdCard = 0xE000;

// Ports in front of the board's port space, the standard ones held from the start: a port's
// registers reach the board only while it is held; every take and let-go is kept in order.
class Ports final : public Port, public SearchPorts {
 public:
  Ports(Port& inner, std::vector<std::uint16_t> order) : inner_(inner), order_(std::move(order)) {
    held_ = {kFirstPortBase, kSecondPortBase};
  }

  std::vector<std::string> journal;
  std::set<std::uint16_t> refused;  // another driver holds them
  int accessesWhileNotHeld = 0;

  bool Holds(std::uint16_t base) const { return held_.contains(base); }

  std::vector<std::uint16_t> Order() const override { return order_; }
  PortTaking Take(std::uint16_t base) override {
    if (held_.contains(base)) return PortTaking::kAsItWas;
    journal.push_back("take " + Hex(base));
    if (refused.contains(base)) return PortTaking::kUnavailable;
    held_.insert(base);
    return PortTaking::kTakenAnew;
  }
  void LetGo(std::uint16_t base) override {
    if (held_.erase(base) == 1) journal.push_back("let go " + Hex(base));
  }
  PortWay WayTo(std::uint16_t base) const override {
    return {"/dev/port" + Hex(base),
            held_.contains(base) ? PortBackend::kPpdev : PortBackend::kNone};
  }
  void Out(std::uint16_t port, std::uint8_t value) override {
    if (Reaches(port)) inner_.Out(port, value);
  }
  std::uint8_t In(std::uint16_t port) override {
    return Reaches(port) ? inner_.In(port) : kFloatingBus;
  }

 private:
  bool Reaches(std::uint16_t port) {
    for (const std::uint16_t base : order_) {
      if (port >= base && port - base <= kControlOffset && !held_.contains(base)) {
        ++accessesWhileNotHeld;
        return false;
      }
    }
    return true;
  }

  Port& inner_;
  std::vector<std::uint16_t> order_;
  std::set<std::uint16_t> held_;
};

class PortSearch : public BoardFixture {
 protected:
  // The board at base behind the ports; none: nothing answers anywhere.
  Ports& BoardBehind(std::optional<std::uint16_t> base, std::vector<std::uint16_t> order) {
    Attach(base ? std::make_unique<sim::ProgrammerBoard>(*base) : nullptr);
    ports_ = std::make_unique<Ports>(RecordedBoard(), std::move(order));
    link_.Attach(*ports_);
    link_.SearchThrough(ports_.get());
    told_.messages.clear();
    return *ports_;
  }

  std::size_t CounterClocks(std::uint16_t base) const {
    std::size_t n = 0;
    for (const PortAccess& w : WritesTo(base + kControlOffset))
      n += (w.value & kC1CounterClock) ? 1 : 0;
    return n;
  }

  std::unique_ptr<Ports> ports_;
};

const std::vector<std::uint16_t> kEveryPort{kFirstPortBase, kSecondPortBase, kOtherCard, kCard,
                                            kThirdCard};

TEST_F(PortSearch, FindsTheBoardOnACardAfterTheStandardBasesAndKeepsOnlyItsPort) {
  struct Case {
    const char* what;
    std::set<std::uint16_t> refused;
    std::vector<std::string> journal;
  };
  for (const Case& c : {
           Case{"an empty card port first",
                {},
                {"let go 378", "take D010", "let go 278", "take DC00", "let go D010"}},
           Case{"a card port another driver holds",
                {kOtherCard},
                {"let go 378", "take D010", "take DC00", "let go 278"}},
       }) {
    Ports& ports = BoardBehind(kCard, kEveryPort);
    ports.refused = c.refused;
    ASSERT_TRUE(line_.DetectProgrammer()) << c.what;
    EXPECT_EQ(ports.journal, c.journal) << c.what;
    EXPECT_TRUE(ports.Holds(kCard));
    EXPECT_EQ(link_.Registers(), RegistersAt(kCard));
    EXPECT_EQ(ports.accessesWhileNotHeld, 0) << c.what;
    EXPECT_TRUE(told_.messages.empty()) << c.what;
    // Searched at both standard bases first, then the card's port from the safe levels on.
    const auto onCard = std::ranges::find(Accesses(), kCard, &PortAccess::port);
    ASSERT_NE(onCard, Accesses().end());
    EXPECT_EQ(onCard->value, kSafeDataLevels);
    EXPECT_EQ(CounterClocks(kFirstPortBase), std::size_t{kSyncMaxSteps}) << c.what;
    EXPECT_EQ(CounterClocks(kSecondPortBase), std::size_t{kSyncMaxSteps}) << c.what;
    EXPECT_EQ(Board().DataRegister(), kSafeDataLevels) << "left in the safe state";

    // The next search takes the standard bases anew, and finds the board on its port, held.
    ports.journal.clear();
    ASSERT_TRUE(line_.DetectProgrammer());
    EXPECT_EQ(std::ranges::count(ports.journal, "take DC00"), 0) << c.what;
    EXPECT_TRUE(ports.Holds(kCard));
  }
}

TEST_F(PortSearch, KeepsWhatItMetAtEachPortInTheLink) {
  Ports& ports = BoardBehind(kCard, kEveryPort);
  ports.refused = {kOtherCard};
  ASSERT_TRUE(line_.DetectProgrammer());
  const std::vector<SearchedPort> expected{
      {kFirstPortBase, {"/dev/port378", PortBackend::kPpdev}, true, false},
      {kSecondPortBase, {"/dev/port278", PortBackend::kPpdev}, true, false},
      {kOtherCard, {"/dev/portD010", PortBackend::kNone}, false, false},
      {kCard, {"/dev/portDC00", PortBackend::kPpdev}, true, true},
  };
  EXPECT_EQ(link_.LastSearch(), expected) << "the ports after the board's are not tried";
}

TEST_F(PortSearch, NoBoardAnywhereIsToldOnceAfterTheLastPortWhichIsPoweredDownThenLetGo) {
  Ports& ports = BoardBehind(std::nullopt, {kFirstPortBase, kSecondPortBase, kOtherCard, kCard});
  EXPECT_FALSE(line_.DetectProgrammer());
  EXPECT_EQ(told_.messages,
            (std::vector<OperatorMessage>{{MessageKind::NoBoard}, {MessageKind::LatchFault}}));
  EXPECT_EQ(ports.journal, (std::vector<std::string>{"let go 378", "take D010", "let go 278",
                                                     "take DC00", "let go D010", "let go DC00"}));
  EXPECT_EQ(ports.accessesWhileNotHeld, 0);
  EXPECT_EQ(link_.Registers(), RegistersAt(kCard)) << "the last port searched";
  // The second standard base is searched once, no longer powered down; the last port takes
  // the search, the power-down with its failed latch check, and the power-down's counter run.
  EXPECT_EQ(CounterClocks(kSecondPortBase), std::size_t{kSyncMaxSteps});
  EXPECT_EQ(CounterClocks(kOtherCard), std::size_t{kSyncMaxSteps});
  EXPECT_EQ(CounterClocks(kCard), 3u * kSyncMaxSteps);
  EXPECT_GT(WritesTo(kCard).size(), WritesTo(kOtherCard).size()) << "powered down there";
}

TEST_F(PortSearch, ALastPortThatCannotBeHadLeavesThePowerDownToTheLastSearched) {
  Ports& ports = BoardBehind(std::nullopt, {kFirstPortBase, kSecondPortBase, kCard});
  ports.refused = {kCard};
  EXPECT_FALSE(line_.DetectProgrammer());
  EXPECT_EQ(link_.Registers(), RegistersAt(kSecondPortBase));
  EXPECT_EQ(CounterClocks(kSecondPortBase), 3u * kSyncMaxSteps);
  EXPECT_EQ(ports.journal, (std::vector<std::string>{"let go 378", "take DC00", "let go 278"}));
}

TEST_F(PortSearch, ABoardAtAStandardBaseTakesNoCardPortAndLetsTheOtherStandardOneGo) {
  Ports& ports = BoardBehind(kSecondPortBase, kEveryPort);
  EXPECT_TRUE(line_.DetectProgrammer());
  EXPECT_EQ(ports.journal, (std::vector<std::string>{"let go 378"}));
  EXPECT_EQ(link_.Registers(), RegistersAt(kSecondPortBase));
}

// The one port the user named: the search is made there and nowhere else.
TEST_F(PortSearch, AChosenPortIsTheSearchsOnlyOne) {
  for (const std::optional<std::uint16_t> board :
       {std::optional<std::uint16_t>(kCard), std::optional<std::uint16_t>(kFirstPortBase)}) {
    Ports& ports = BoardBehind(board, {kCard});
    EXPECT_EQ(line_.DetectProgrammer(), board == kCard);
    for (const PortAccess& access : Accesses()) {
      EXPECT_TRUE(access.port >= kCard && access.port <= kCard + kControlOffset)
          << Hex(access.port);
    }
    EXPECT_EQ(ports.journal.front(), "take DC00");
  }
}

}  // namespace
}  // namespace zelkor::testing
