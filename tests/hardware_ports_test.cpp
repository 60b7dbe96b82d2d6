/*
 * Tests the choice of a way to reach each parallel port base (the kernel's ppdev node, the
 * processor's port instructions after ioperm, or nothing), the port space that routes register
 * reads and writes, and the gate that allows the program or explains a refusal. Each fixture test
 * first builds a described machine: FakeSystemTree supplies the proc and dev directories, and
 * FakePortCalls supplies device nodes, claim and open errors and grantable bases, and records
 * every call as text. The tests then check the backends chosen and the exact recorded calls. After
 * each run they also check that every descriptor is closed and every ioperm grant given back.
 */
#include "port_access/hardware_ports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/shared/platform_gate.h"
#include "fake_port_calls.h"
#include "port_access/direct_io_port.h"

namespace zelkor::testing {
namespace {

using Calls = std::vector<std::string>;

TEST(DirectIoPort, IsThereOnlyWhenTheKernelGrantsTheThreeRegisters) {
  FakePortCalls calls;
  calls.iopermError = ENOSYS;  // a kernel without ioperm, or a processor without IN and OUT
  EXPECT_EQ(DirectIoPort::Open(calls, 0x378), nullptr);
  EXPECT_FALSE(DirectIoPort::Probe(calls, 0x378));
  // Open and Probe each ask for the grant once, and neither gives anything back, since nothing was
  // granted.
  EXPECT_EQ(calls.calls, (Calls{"ioperm 378 3 on", "ioperm 378 3 on"}));

  calls.calls.clear();
  // Once 0x378 is grantable, the probe asks and then releases, so probing leaves no grant behind.
  calls.grantable.insert(0x378);
  EXPECT_TRUE(DirectIoPort::Probe(calls, 0x378));
  EXPECT_EQ(calls.calls, (Calls{"ioperm 378 3 on", "ioperm 378 3 off"}));
  EXPECT_TRUE(calls.Granted().empty()) << "the probe gives the grant back";
}

TEST(DirectIoPort, DrivesItsThreeRegistersOnlyAndGivesTheGrantBack) {
  FakePortCalls calls;
  calls.grantable.insert(0x278);
  // The fake answers every read with this status, so 0x87 marks a register the port really read.
  calls.status = 0x87;
  std::unique_ptr<DirectIoPort> port = DirectIoPort::Open(calls, 0x278);
  ASSERT_NE(port, nullptr);
  // Cleared after Open so that its "ioperm 278 3 on" is not compared with each case's calls.
  calls.calls.clear();
  struct Case {
    std::uint16_t port;
    std::uint8_t read;
    Calls calls;
  };
  // A port covers its base and the next two registers; 0x27B just above, 0x277 just below and
  // another base are expected to read kFloatingBus without any call.
  for (const Case& c :
       {Case{0x278, 0x87, {"out 278 A5", "in 278"}}, Case{0x279, 0x87, {"out 279 A5", "in 279"}},
        Case{0x27A, 0x87, {"out 27A A5", "in 27A"}}, Case{0x27B, kFloatingBus, {}},
        Case{0x277, kFloatingBus, {}}, Case{0x378, kFloatingBus, {}},
        Case{0x379, kFloatingBus, {}}}) {
    port->Out(c.port, 0xA5);
    EXPECT_EQ(port->In(c.port), c.read) << Hex(c.port);
    EXPECT_EQ(calls.calls, c.calls) << Hex(c.port);
    calls.calls.clear();
  }
  // Destroying the port is expected to give its grant back with a single "off" call.
  port.reset();
  EXPECT_EQ(calls.calls, (Calls{"ioperm 278 3 off"}));
  EXPECT_TRUE(calls.Granted().empty());
}

// A machine as the test describes it: kernel ports by base address, which of their device
// nodes exist and which are held by another driver, and which bases ioperm grants.
struct Machine {
  const char* what;
  // The first number of base-addr is the base in decimal; for example 888 is 0x378, 632 is 0x278
  // and 956 is 0x3BC.
  std::vector<std::pair<std::string, std::string>> procPorts;  // parportN, base-addr text
  std::vector<std::string> deviceNodes;                        // parportN in /dev
  std::vector<std::string> busy;                               // parportN another driver holds
  std::vector<unsigned long> grantable;
  // The backend the test expects at 0x378 for this machine.
  PortBackend at378;
  // The backend the test expects at 0x278 for this machine.
  PortBackend at278;
};

// Later tests pick entries by index: index 4 is the lp-held port beside a grantable 0x278, index 7
// is the bare machine and index 0 is one the gate allows. Index 8 shows that base-addr text in hex
// is not taken as 0x378.
const std::vector<Machine>& Machines() {
  static const std::vector<Machine> machines{
      {"ppdev at 0x378 behind a port at 0x3BC, nothing at 0x278",
       {{"parport0", "956\t0\n"}, {"parport1", "888\t1912\n"}},
       {"parport0", "parport1"},
       {},
       {},
       PortBackend::kPpdev,
       PortBackend::kNone},
      {"ppdev on both standard bases",
       {{"parport0", "888\t0\n"}, {"parport1", "632\t0\n"}},
       {"parport0", "parport1"},
       {},
       {0x378, 0x278},
       PortBackend::kPpdev,
       PortBackend::kPpdev},
      {"no parport driver, ioperm granted: the port instructions",
       {},
       {},
       {},
       {0x378, 0x278},
       PortBackend::kDirectIo,
       PortBackend::kDirectIo},
      {"kernel port without its ppdev node falls back to the port instructions",
       {{"parport0", "888\t0\n"}},
       {},
       {},
       {0x378},
       PortBackend::kDirectIo,
       PortBackend::kNone},
      {"a port lp holds is not driven behind its back, even with ioperm",
       {{"parport0", "888\t0\n"}},
       {"parport0"},
       {"parport0"},
       {0x378, 0x278},
       PortBackend::kNone,
       PortBackend::kDirectIo},
      {"the only port is held by lp: the gate refuses although ioperm would be granted",
       {{"parport0", "888\t0\n"}},
       {"parport0"},
       {"parport0"},
       {0x378},
       PortBackend::kNone,
       PortBackend::kNone},
      {"busy at 0x378, ppdev at 0x278",
       {{"parport0", "888\t0\n"}, {"parport1", "632\t0\n"}},
       {"parport0", "parport1"},
       {"parport0"},
       {},
       PortBackend::kNone,
       PortBackend::kPpdev},
      {"nothing: no driver, no ioperm", {}, {}, {}, {}, PortBackend::kNone, PortBackend::kNone},
      {"malformed base-addr, no ioperm",
       {{"parport0", "0x378\n"}},
       {"parport0"},
       {},
       {},
       PortBackend::kNone,
       PortBackend::kNone},
  };
  return machines;
}

class HardwarePortsTest : public ::testing::Test {
 protected:
  // Replaces calls_ and the tree, so one fixture can walk every machine in a loop; paths from an
  // earlier Build point into a tree that no longer exists.
  HardwarePaths Build(const Machine& machine) {
    calls_ = FakePortCalls{};
    tree_ = std::make_unique<FakeSystemTree>();
    // The parport directory is made only for machines with kernel ports, so a driverless machine
    // has none at all.
    if (!machine.procPorts.empty()) tree_->AddEmptyParportDirectory();
    for (const auto& [name, baseAddr] : machine.procPorts) tree_->AddPort(name, baseAddr);
    for (const std::string& node : machine.deviceNodes) {
      // Nodes are registered by their full path under the test's dev directory, which is the text
      // the recorded calls carry.
      calls_.devices.insert((tree_->Dev() / node).string());
    }
    for (const std::string& node : machine.busy) {
      // ENXIO on claiming is how the fake shows a node another driver holds.
      calls_.claimErrors[(tree_->Dev() / node).string()] = ENXIO;
    }
    calls_.grantable.insert(machine.grantable.begin(), machine.grantable.end());
    // The paths hold a pointer to calls_, so the recorded calls stay visible to the test after
    // opening.
    return HardwarePaths{tree_->Proc(), tree_->Dev(), &calls_};
  }

  // Matches by prefix, so "out " with its space does not match other calls that merely contain
  // "out".
  bool Called(const std::string& prefix) const {
    return std::any_of(calls_.calls.begin(), calls_.calls.end(),
                       [&](const std::string& call) { return call.starts_with(prefix); });
  }

  FakePortCalls calls_;
  std::unique_ptr<FakeSystemTree> tree_;
};

TEST_F(HardwarePortsTest, EachBaseGetsPpdevElseThePortInstructionsElseNothing) {
  for (const Machine& machine : Machines()) {
    const HardwarePaths paths = Build(machine);
    std::unique_ptr<HardwarePortSpace> space = OpenHardwarePortSpace(paths);
    EXPECT_EQ(space->WayTo(0x378).backend, machine.at378) << machine.what;
    EXPECT_EQ(space->WayTo(0x278).backend, machine.at278) << machine.what;
    // 0x3BC never gets a way, even on machine 0 where the kernel lists a port there.
    EXPECT_EQ(space->WayTo(0x3BC).backend, PortBackend::kNone) << machine.what;
    space.reset();
    EXPECT_TRUE(calls_.OpenDescriptors().empty()) << machine.what;
    EXPECT_TRUE(calls_.Granted().empty()) << machine.what;
  }
}

// The port keeps what an earlier program left: each port is handed over the moment it is
// taken, its registers already reachable, before the next base is even tried.
TEST_F(HardwarePortsTest, EachPortTakenIsHandedOverBeforeTheNextIsTried) {
  for (const Machine& machine : Machines()) {
    const HardwarePaths paths = Build(machine);
    std::vector<std::uint16_t> told;
    std::vector<Calls> callsWhenTold;
    std::unique_ptr<HardwarePortSpace> space =
        OpenHardwarePortSpace(paths, [&](Port& port, std::uint16_t base) {
          told.push_back(base);
          // A copy of the calls at the moment of handing over, checked below against any trace of
          // the second base.
          callsWhenTold.push_back(calls_.calls);
          // Writes 0x23 through the port it was handed; the count of writes ending " 23" below
          // shows each handed port was already driven.
          port.Out(base, 0x23);
        });
    std::vector<std::uint16_t> opened;
    for (const std::uint16_t base : {std::uint16_t{0x378}, std::uint16_t{0x278}}) {
      if (space->WayTo(base).backend != PortBackend::kNone) opened.push_back(base);
    }
    EXPECT_EQ(told, opened) << machine.what;
    // Nothing of the second base was tried when the first was handed over.
    const std::string second = PpdevDeviceAt(0x278, paths).value_or("ioperm 278");
    // Only checked when 0x378 was handed over first, since only then could 0x278 have been tried
    // too early.
    if (!told.empty() && told.front() == 0x378) {
      for (const std::string& call : callsWhenTold.front()) {
        // By the call's own words: the test's directory may hold the digits 278 in its name.
        EXPECT_FALSE(call.starts_with("ioperm 278")) << machine.what << ": " << call;
        EXPECT_EQ(call.find(second), std::string::npos) << machine.what << ": " << call;
      }
    }
    // One data write of 0x23 is expected per handed-over port, whether it went through ppdev or
    // the port instructions.
    const auto written = std::count_if(calls_.calls.begin(), calls_.calls.end(), [](auto& call) {
      return (call.starts_with("PPWDATA ") || call.starts_with("out ")) && call.ends_with(" 23");
    });
    EXPECT_EQ(static_cast<std::size_t>(written), told.size())
        << machine.what << ": each port handed over is already driven";
  }
}

TEST_F(HardwarePortsTest, TheGateAgreesWithWhatOpeningFindsAndWritesNoRegister) {
  for (const Machine& machine : Machines()) {
    const HardwarePaths paths = Build(machine);
    // The last attempt's drivable flag is taken as the overall answer; it should be true when
    // either standard base has a backend.
    const bool canDrive = ExaminePortAccess(paths).back().drivable;
    const bool expected =
        machine.at378 != PortBackend::kNone || machine.at278 != PortBackend::kNone;
    EXPECT_EQ(canDrive, expected) << machine.what;
    // Examining may open and probe but must write no register, and must leave nothing open or
    // granted.
    for (const char* write : {"PPWDATA", "PPWCONTROL", "PPDATADIR", "PPFCONTROL", "out "}) {
      EXPECT_FALSE(Called(write)) << machine.what << ": " << write;
    }
    EXPECT_TRUE(calls_.OpenDescriptors().empty()) << machine.what;
    EXPECT_TRUE(calls_.Granted().empty()) << machine.what;
  }
}

TEST_F(HardwarePortsTest, ABusyPortIsNotRetriedThroughThePortInstructions) {
  // Machine 4: lp holds parport0 at 0x378, and 0x278 has no kernel port but can be granted.
  const HardwarePaths paths = Build(Machines()[4]);
  std::unique_ptr<HardwarePortSpace> space = OpenHardwarePortSpace(paths);
  EXPECT_FALSE(Called("ioperm 378")) << "the kernel's driver keeps its port";
  EXPECT_TRUE(Called("ioperm 278 3 on"));
}

// The ppdev reads of data and control are expected to float with no call, and the status write to
// make no call. The port instructions both write and read all three registers, and bases outside
// either port, down to 0x0000 and up to 0xFFFF, float untouched.
TEST_F(HardwarePortsTest, TheSpaceRoutesEachRegisterToItsPortAndFloatsElsewhere) {
  // ppdev at 0x378 on parport0, the port instructions at 0x278.
  const HardwarePaths paths = Build({"mixed",
                                     {{"parport0", "888\t0\n"}},
                                     {"parport0"},
                                     {},
                                     {0x278},
                                     PortBackend::kPpdev,
                                     PortBackend::kDirectIo});
  // Used only through the Port interface, as callers that merely read and write registers see it.
  std::unique_ptr<Port> space = OpenHardwarePortSpace(paths);
  const std::string device = (tree_->Dev() / "parport0").string();
  // Both PPRSTATUS and the in instruction return this value in the fake.
  calls_.status = 0x78;
  calls_.calls.clear();
  struct Case {
    std::uint16_t port;
    std::uint8_t read;
    Calls calls;
  };
  for (const Case& c :
       {Case{0x378, kFloatingBus, {"PPWDATA " + device + " 3C"}},
        Case{0x379, 0x78, {"PPRSTATUS " + device}},
        Case{0x37A, kFloatingBus, {"PPWCONTROL " + device + " 3C"}},
        Case{0x278, 0x78, {"out 278 3C", "in 278"}}, Case{0x279, 0x78, {"out 279 3C", "in 279"}},
        Case{0x27A, 0x78, {"out 27A 3C", "in 27A"}}, Case{0x37B, kFloatingBus, {}},
        Case{0x27B, kFloatingBus, {}}, Case{0x3BC, kFloatingBus, {}},
        Case{0x0000, kFloatingBus, {}}, Case{0xFFFF, kFloatingBus, {}}}) {
    space->Out(c.port, 0x3C);
    EXPECT_EQ(space->In(c.port), c.read) << Hex(c.port);
    EXPECT_EQ(calls_.calls, c.calls) << Hex(c.port);
    calls_.calls.clear();
  }
}

TEST_F(HardwarePortsTest, ARefusingGateSaysWhatWasTriedWithTheErrorForEachAndWhatToDo) {
  // parport0 at 0x378 not ours to open, parport1 at 0x278 held by lp, no ioperm.
  const HardwarePaths paths = Build({"refused",
                                     {{"parport0", "888\t0\n"}, {"parport1", "632\t0\n"}},
                                     {"parport0", "parport1"},
                                     {"parport1"},
                                     {},
                                     PortBackend::kNone,
                                     PortBackend::kNone});
  const std::string first = (tree_->Dev() / "parport0").string();
  const std::string second = (tree_->Dev() / "parport1").string();
  // Set after Build, so that opening parport0 fails with EACCES while its node still exists.
  calls_.openErrors[first] = EACCES;

  const std::vector<PortAttempt> attempts = ExaminePortAccess(paths);
  ASSERT_EQ(attempts.size(), 2u);
  EXPECT_EQ(attempts[0].device, first);
  EXPECT_EQ(attempts[0].deviceError, EACCES);
  EXPECT_TRUE(attempts[0].iopermTried);
  // No grantable base is listed, and the test expects the fake's ioperm refusal to be EPERM.
  EXPECT_EQ(attempts[0].iopermError, EPERM);
  EXPECT_EQ(attempts[1].device, second);
  EXPECT_TRUE(attempts[1].deviceBusy);
  EXPECT_FALSE(attempts[1].iopermTried) << "a port lp holds is not tried behind its back";

  const GateAnswer gate = AskPlatformGate("zelkor", Words::English(), paths);
  EXPECT_FALSE(gate.allowed);
  const std::string& hint = gate.refusalHint;
  for (const std::string& part :
       {std::string("zelkor: cannot reach a parallel port"),
        "0x378: " + first + ": Permission denied; ioperm refused: Operation not permitted",
        "0x278: " + second + " is held by another driver", std::string("modprobe ppdev"),
        std::string("usermod -aG lp"), std::string("rmmod lp")}) {
    EXPECT_NE(hint.find(part), std::string::npos) << part << "\n" << hint;
  }
  // A short line with the reason, a line for each port tried, then the remedies, a line each.
  EXPECT_TRUE(hint.starts_with("zelkor: cannot reach a parallel port; tried, in order:\n  0x378: "))
      << hint;
  EXPECT_NE(hint.find("\n  0x278: "), std::string::npos) << hint;
  EXPECT_NE(hint.find("\n  unload the printer driver if it holds the port: sudo rmmod lp\n"),
            std::string::npos)
      << hint;
  EXPECT_TRUE(hint.ends_with("More in the PORT ACCESS section of man zelkor.\n")) << hint;
  // Asking the gate must drive no register, even when it refuses.
  for (const char* write : {"PPWDATA", "PPWCONTROL", "PPDATADIR", "out "}) {
    EXPECT_FALSE(Called(write)) << write;
  }
}

TEST_F(HardwarePortsTest, WithoutAnyKernelPortTheHintSaysSoForBothBases) {
  // Machine 7 with ioperm unimplemented, so both bases report no kernel port and the ENOSYS text.
  const HardwarePaths paths = Build(Machines()[7]);
  calls_.iopermError = ENOSYS;
  const GateAnswer gate = AskPlatformGate("zelkor", Words::English(), paths);
  EXPECT_FALSE(gate.allowed);
  for (const char* part :
       {"0x378: no parallel port there known to the kernel; ioperm refused: Function not "
        "implemented\n  0x278: no parallel port there known to the kernel"}) {
    EXPECT_NE(gate.refusalHint.find(part), std::string::npos) << gate.refusalHint;
  }
  // A machine the gate allows gets an empty hint.
  EXPECT_TRUE(
      AskPlatformGate("zelkor", Words::English(), Build(Machines()[0])).refusalHint.empty());
}

// A machine with a card: parport0 at 0xDC00 on the card, parport1 at 0x378 on the board, and
// nothing at 0x278 (no kernel port, the port instructions refused).
class CardMachineTest : public HardwarePortsTest {
 protected:
  void SetUp() override {
    paths_ = Build({"card",
                    {{"parport0", "56320\t56328\n"}, {"parport1", "888\t0\n"}},
                    {"parport0", "parport1"},
                    {},
                    {},
                    PortBackend::kPpdev,
                    PortBackend::kNone});
    // Full node paths, used to spot any call that names the card or the board.
    card_ = (tree_->Dev() / "parport0").string();
    board_ = (tree_->Dev() / "parport1").string();
  }

  bool Touched(const std::string& device) const {
    return std::any_of(calls_.calls.begin(), calls_.calls.end(), [&](const std::string& call) {
      return call.find(device) != std::string::npos;
    });
  }

  HardwarePaths paths_;
  std::string card_, board_;
};

TEST_F(CardMachineTest, EveryPortIsPlannedStandardFirstThenTheKernelsInNumberOrder) {
  // The standard bases come first, 0x378 then 0x278, even with no node behind 0x278, and then the
  // kernel's other ports in parport number order. The flag is true only for the standard bases.
  const std::vector<PlannedPort> expected{
      {0x378, board_, true}, {0x278, "", true}, {0xDC00, card_, false}};
  EXPECT_EQ(EveryPort(paths_), expected);
  EXPECT_EQ(PortAtBase(0xDC00, paths_), (PlannedPort{0xDC00, card_, false}));
  // A base the kernel does not list still yields an entry, with no device and the flag false.
  EXPECT_EQ(PortAtBase(0xD010, paths_), (PlannedPort{0xD010, "", false})) << "no way there";
}

TEST_F(CardMachineTest, ACardPortIsReachedThroughPpdevAloneAndOnlyWhileTheSearchHoldsIt) {
  std::unique_ptr<HardwarePortSpace> space = OpenHardwarePortSpace(paths_);
  EXPECT_FALSE(Touched(card_)) << "a card's port is taken by the search, not at the start";
  EXPECT_EQ(space->Order(), (std::vector<std::uint16_t>{0x378, 0x278, 0xDC00}));
  EXPECT_EQ(space->WayTo(0x378), (PortWay{board_, PortBackend::kPpdev}));

  // Nothing behind 0x278: a standard base is searched all the same, with nothing opened.
  EXPECT_EQ(space->Take(0x278), PortTaking::kAsItWas);
  // The first Take opens the card's node; a second Take finds it already held and reports it
  // unchanged.
  EXPECT_EQ(space->Take(0xDC00), PortTaking::kTakenAnew);
  EXPECT_EQ(space->Take(0xDC00), PortTaking::kAsItWas);
  EXPECT_EQ(space->WayTo(0xDC00), (PortWay{card_, PortBackend::kPpdev}));
  calls_.calls.clear();
  space->Out(0xDC00, 0x23);
  EXPECT_EQ(calls_.calls, (Calls{"PPWDATA " + card_ + " 23"}));
  // The card is reached through ppdev only, never by asking ioperm for its base.
  EXPECT_FALSE(Called("ioperm")) << "the port instructions stay for the standard bases";

  calls_.calls.clear();
  space->LetGo(0xDC00);
  // Letting go releases the claim and then closes the node, in that order.
  EXPECT_EQ(calls_.calls, (Calls{"PPRELEASE " + card_, "close " + card_}));
  EXPECT_EQ(space->WayTo(0xDC00).backend, PortBackend::kNone);
  calls_.calls.clear();
  space->Out(0xDC00, 0x23);
  EXPECT_TRUE(calls_.calls.empty()) << "a port let go is not driven";

  // A standard port let go is opened again by the next search, its levels then unknown.
  space->LetGo(0x378);
  // A standard port let go counts as taken anew, because its levels are no longer known.
  EXPECT_EQ(space->Take(0x378), PortTaking::kTakenAnew);
  EXPECT_EQ(space->Take(0xD010), PortTaking::kUnavailable) << "a base the kernel did not list";
}

TEST_F(CardMachineTest, ACardPortAnotherDriverHoldsIsPassedBy) {
  // The card's node is held by another driver, so taking it should fail without any ioperm
  // fallback.
  calls_.claimErrors[card_] = ENXIO;
  std::unique_ptr<HardwarePortSpace> space = OpenHardwarePortSpace(paths_);
  EXPECT_EQ(space->Take(0xDC00), PortTaking::kUnavailable);
  EXPECT_FALSE(Called("ioperm DC00"));
  space.reset();
  // The node opened for the failed claim must still be closed by the time the space is destroyed.
  EXPECT_TRUE(calls_.OpenDescriptors().empty());
}

TEST_F(CardMachineTest, AChosenPortIsOpenedAloneAndNoOtherIsTouched) {
  // Only the chosen port is opened; the board's port and ioperm are left alone.
  std::unique_ptr<HardwarePortSpace> space = OpenChosenPort(PortAtBase(0xDC00, paths_), paths_);
  EXPECT_EQ(space->Order(), (std::vector<std::uint16_t>{0xDC00}));
  EXPECT_EQ(space->WayTo(0xDC00), (PortWay{card_, PortBackend::kPpdev}));
  EXPECT_FALSE(Touched(board_));
  EXPECT_FALSE(Called("ioperm"));
}

TEST_F(CardMachineTest, TheGateLetsACardOnlyMachineThroughAndOtherwiseSaysWhatItTried) {
  // This Build replaces tree_, so the card's path is computed again from the new tree instead of
  // taken from card_.
  const HardwarePaths cardOnly = Build({"card only",
                                        {{"parport0", "56320\t0\n"}},
                                        {"parport0"},
                                        {},
                                        {},
                                        PortBackend::kNone,
                                        PortBackend::kNone});
  // Allowed although neither standard base has a way, since the card's port is usable.
  EXPECT_TRUE(AskPlatformGate("zelkor", Words::English(), cardOnly).allowed);

  // Set after the first gate call; the same cardOnly paths see it, because they point at calls_.
  calls_.claimErrors[(tree_->Dev() / "parport0").string()] = ENXIO;
  // The holder's name comes from the tree, so the hint can say "held by lp" instead of "another
  // driver".
  tree_->AddHolder("parport0", "lp");
  const GateAnswer gate = AskPlatformGate("zelkor", Words::English(), cardOnly);
  EXPECT_FALSE(gate.allowed);
  for (const std::string& part :
       {std::string("zelkor: cannot reach a parallel port;"),
        std::string("0x278: no parallel port there known to the kernel; ioperm refused"),
        "\n  0xDC00: " + (tree_->Dev() / "parport0").string() + " is held by lp\n",
        std::string("rmmod lp")}) {
    EXPECT_NE(gate.refusalHint.find(part), std::string::npos) << part << "\n" << gate.refusalHint;
  }
}

TEST_F(CardMachineTest, APortNamedThatCannotBeUsedIsRefusedWithItsReasonAndNoRegisterTouched) {
  struct Case {
    const char* what;
    std::string given;
    std::function<void()> arrange;
    std::string refusal;  // CARD stands for the card's device; empty: the port is there to use
  };
  const std::vector<Case> cases{
      {"the card by its device", "/dev/parport0", [] {}, ""},
      {"the card by its base", "0xdc00", [] {}, ""},
      {"a standard base the kernel does not list, no ioperm", "0x278", [] {},
       "zelkor: cannot use the port 0x278: 0x278: no parallel port there known to the kernel; "
       "ioperm refused: Operation not permitted\nTo drive a port"},
      {"no such device", "parport5", [] {},
       "zelkor: no parallel port parport5: the kernel lists /dev/parport0 (0xDC00), "
       "/dev/parport1 (0x378)\n"},
      {"no port at that base", "0xd010", [] {},
       "zelkor: no parallel port 0xd010: the kernel lists /dev/parport0 (0xDC00), "
       "/dev/parport1 (0x378)\n"},
      {"a node the user may not open", "/dev/parport0",
       [this] {
         // The refusal is expected to name the group the node belongs to when opening it is
         // denied.
         calls_.openErrors[card_] = EACCES;
         calls_.nodeGroups[card_] = "lp";
       },
       "zelkor: cannot use the port /dev/parport0: 0xDC00: CARD: Permission denied (only the "
       "group lp may open it)\nTo drive a port"},
      {"a port the printer driver holds", "/dev/parport0",
       [this] {
         calls_.claimErrors[card_] = ENXIO;
         tree_->AddHolder("parport0", "lp");
       },
       "zelkor: cannot use the port /dev/parport0: 0xDC00: CARD is held by lp\nTo"},
  };
  for (const Case& c : cases) {
    // Run again before each case, so the arrangements of one case do not carry into the next;
    // gtest already ran it once.
    SetUp();
    c.arrange();
    // Every given text is expected to parse; only AskForChosenPort decides whether the port can be
    // used.
    const ChosenPortAnswer answer = AskForChosenPort(
        "zelkor", c.given, ParsePortChoice(c.given).value(), Words::English(), paths_);
    if (c.refusal.empty()) {
      ASSERT_TRUE(answer.port) << c.what << ": " << answer.refusal;
      EXPECT_EQ(answer.port->base, 0xDC00) << c.what;
    } else {
      EXPECT_FALSE(answer.port) << c.what;
      std::string refusal = c.refusal;
      if (const std::size_t at = refusal.find("CARD"); at != std::string::npos) {
        // Only the first CARD is replaced, which is all any expected refusal holds.
        refusal.replace(at, 4, card_);
      }
      // Compared by prefix, so the remedy lines after "To drive a port" are not fixed here.
      EXPECT_TRUE(answer.refusal.starts_with(refusal)) << c.what << "\n" << answer.refusal;
    }
    // No case, refused or allowed, may write a register or leave a descriptor open.
    for (const char* write : {"PPWDATA", "PPWCONTROL", "PPDATADIR", "PPFCONTROL", "out "}) {
      EXPECT_FALSE(Called(write)) << c.what << ": " << write;
    }
    EXPECT_TRUE(calls_.OpenDescriptors().empty()) << c.what;
  }
}

}  // namespace
}  // namespace zelkor::testing
