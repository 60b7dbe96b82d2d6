/*
 * Checks the ppdev access layer in two parts. The first is parsing the kernel's base-address text,
 * and finding and listing parport numbers in a proc tree built by FakeSystemTree. The second is
 * PpdevPort's opening, register access and teardown against FakePortCalls, which records opens,
 * ioctls and closes as text. The PpdevPort tests compare those recorded sequences to pin the order
 * of calls: exclusive before claim, data direction after the claim, release before close. The
 * failure cases check the claim result and that no descriptor stays open. The last test runs the
 * real system calls on a fake tree's plain file and on a missing node.
 */
#include "port_access/ppdev_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fake_port_calls.h"

namespace zelkor::testing {
namespace {

using Calls = std::vector<std::string>;

// Only a bare leading decimal counts: 888 is 0x378 (3·256 + 7·16 + 8), 632 is 0x278 and 956 is
// 0x3BC. Text after the first tab or space is ignored, while a hex prefix, a sign, a leading
// space, trailing letters or a number beyond unsigned long give no base.
TEST(ParseBaseAddress, TakesTheKernelsFirstDecimalNumberOnly) {
  struct Case {
    const char* text;
    std::optional<unsigned long> base;
  };
  // The text also goes into the failure message in quotes, so an empty or newline-only input stays
  // visible.
  for (const Case c :
       {Case{"888\t0\n", 0x378}, Case{"632\t1656\n", 0x278}, Case{"888\n", 0x378},
        Case{"888", 0x378}, Case{"956 0\n", 0x3BC}, Case{"", std::nullopt},
        Case{"\n", std::nullopt}, Case{"0x378\t0\n", std::nullopt}, Case{"888abc\n", std::nullopt},
        Case{"-888\n", std::nullopt}, Case{" 888\n", std::nullopt}, Case{"parport\n", std::nullopt},
        Case{"99999999999999999999999\t0\n", std::nullopt}}) {
    EXPECT_EQ(ParseBaseAddress(c.text), c.base) << '"' << c.text << '"';
  }
}

// A port counts only when its directory is named parport followed by digits and its base-address
// file parses; each case builds its own tree, so ports never carry over between cases.
TEST(FindParportNumber, FindsThePortByItsBaseAddressInTheProcTree) {
  struct Port {
    const char* name;
    const char* baseAddr;
  };
  struct Case {
    const char* what;
    std::vector<Port> ports;
    std::uint16_t base;
    std::optional<int> number;
  };
  // The first case puts the wanted port behind one at 0x3BC, so the search must pass a
  // non-matching port; the last lists parport7 before parport3 and still expects 3.
  const std::vector<Case> cases{
      {"0x378 behind a port at 0x3BC",
       {{"parport0", "956\t0\n"}, {"parport1", "888\t1912\n"}},
       0x378,
       1},
      {"0x278 as the only port", {{"parport0", "632\t0\n"}}, 0x278, 0},
      {"the other standard base is not there", {{"parport0", "632\t0\n"}}, 0x378, std::nullopt},
      {"a malformed file is no port",
       {{"parport0", "0x378\n"}, {"parport1", "garbage"}},
       0x378,
       std::nullopt},
      {"an empty file is no port", {{"parport0", ""}}, 0x378, std::nullopt},
      {"the malformed one is skipped, the good one found",
       {{"parport0", "abc\n"}, {"parport2", "888\t0\n"}},
       0x378,
       2},
      {"the defaults and odd names are no ports",
       {{"default", "888\t0\n"}, {"parportx", "888\n"}, {"parport", "888\n"}},
       0x378,
       std::nullopt},
      {"a two-digit number", {{"parport12", "888\t0\n"}}, 0x378, 12},
      {"of two at one base the lowest number",
       {{"parport7", "888\n"}, {"parport3", "888\n"}},
       0x378,
       3},
  };
  for (const Case& c : cases) {
    FakeSystemTree tree;
    for (const Port& port : c.ports) tree.AddPort(port.name, port.baseAddr);
    EXPECT_EQ(FindParportNumber(tree.Proc(), c.base), c.number) << c.what;
  }
}

// A missing tree, a parport directory with no ports and a path that does not exist all give no
// number rather than an error.
TEST(FindParportNumber, NoParportTreeMeansNoPort) {
  FakeSystemTree tree;
  EXPECT_EQ(FindParportNumber(tree.Proc(), 0x378), std::nullopt) << "no parport driver loaded";
  tree.AddEmptyParportDirectory();
  EXPECT_EQ(FindParportNumber(tree.Proc(), 0x378), std::nullopt) << "driver without ports";
  EXPECT_EQ(FindParportNumber(tree.Proc() / "missing", 0x378), std::nullopt);
}

// Ports come back sorted by their numeric suffix, so parport10 follows parport2; 70000 does not
// fit a 16-bit base and is dropped like the unparsable and default entries.
TEST(ListKernelPorts, ListsEveryReadablePortInNumberOrder) {
  FakeSystemTree tree;
  tree.AddPort("parport10", "53264\t0\n");     // 0xD010
  tree.AddPort("parport2", "56320\t55424\n");  // 0xDC00, a PCIe card's
  tree.AddPort("parport0", "888\t1912\n");     // 0x378
  tree.AddPort("parport3", "70000\t0\n");      // beyond the I/O space
  tree.AddPort("parport4", "garbage");
  tree.AddPort("default", "888\t0\n");
  EXPECT_EQ(ListKernelPorts(tree.Proc()),
            (std::vector<KernelPort>{{0, 0x378}, {2, 0xDC00}, {10, 0xD010}}));
  EXPECT_TRUE(ListKernelPorts(tree.Proc() / "missing").empty());
}

TEST(ParportDevice, NamesTheNodeAfterThePortNumber) {
  EXPECT_EQ(ParportDevice("/dev", 1), std::filesystem::path("/dev/parport1"));
  EXPECT_EQ(ParportDevice("/tmp/x/dev", 12), std::filesystem::path("/tmp/x/dev/parport12"));
}

class PpdevPortTest : public ::testing::Test {
 protected:
  static constexpr const char* kDevice = "/dev/parport1";

  // Putting the node in the fake's device set is what lets its open succeed; a path outside the
  // set, such as /dev/parport9 below, fails to open.
  PpdevPortTest() { calls_.devices.insert(kDevice); }

  // Clearing the recorded calls after the claim means a test sees only the calls its own register
  // accesses cause.
  std::unique_ptr<PpdevPort> OpenAt(std::uint16_t base) {
    PpdevPort::Opening opening = PpdevPort::Open(calls_, kDevice, base);
    EXPECT_EQ(opening.claim, PpdevClaim::kClaimed);
    calls_.calls.clear();
    return std::move(opening.port);
  }

  FakePortCalls calls_;
};

TEST_F(PpdevPortTest, OpensReadWriteClaimsExclusivelyFirstAndDrivesTheDataLines) {
  const PpdevPort::Opening opening = PpdevPort::Open(calls_, kDevice, 0x378);
  ASSERT_EQ(opening.claim, PpdevClaim::kClaimed);
  ASSERT_NE(opening.port, nullptr);
  // Only the access-mode bits are compared, so other open flags may be set.
  EXPECT_EQ(calls_.openFlags & O_ACCMODE, O_RDWR);
  // PPEXCL must come before PPCLAIM: the kernel then refuses a shared port instead of
  // sleeping in the claim until its other driver lets go.
  EXPECT_EQ(calls_.calls, (Calls{"open /dev/parport1", "PPEXCL /dev/parport1",
                                 "PPCLAIM /dev/parport1", "PPDATADIR /dev/parport1 0"}));
}

// Writes reach the kernel only at base (data) and base+2 (control); base+1 and any address outside
// the three registers, the other standard base included, cause no call.
TEST_F(PpdevPortTest, RegistersMapToTheirRequestsAndForeignPortsFloat) {
  struct Case {
    std::uint16_t base;
    std::uint16_t port;
    Calls calls;
  };
  const std::vector<Case> writes{
      {0x378, 0x378, {"PPWDATA /dev/parport1 A5"}},
      {0x378, 0x37A, {"PPWCONTROL /dev/parport1 A5"}},
      {0x378, 0x379, {}},  // the status register takes no write
      {0x378, 0x37B, {}},
      {0x378, 0x377, {}},
      {0x378, 0x278, {}},
      {0x278, 0x278, {"PPWDATA /dev/parport1 A5"}},
      {0x278, 0x27A, {"PPWCONTROL /dev/parport1 A5"}},
      {0x278, 0x378, {}},
      {0x278, 0x37A, {}},
  };
  // Each case opens a fresh port; the previous one is destroyed at the end of its iteration, and
  // OpenAt clears the release and close that leaves behind.
  for (const Case& c : writes) {
    std::unique_ptr<PpdevPort> port = OpenAt(c.base);
    port->Out(c.port, 0xA5);
    EXPECT_EQ(calls_.calls, c.calls) << "write to " << Hex(c.port) << " at base " << Hex(c.base);
  }
  // For reads only base+1 goes to PPRSTATUS and returns this status; every other address returns
  // kFloatingBus without a call.
  calls_.status = 0x5A;
  const std::vector<Case> reads{
      {0x378, 0x379, {"PPRSTATUS /dev/parport1"}},
      {0x378, 0x378, {}},  // the output registers are never read through the kernel
      {0x378, 0x37A, {}},
      {0x378, 0x279, {}},
      {0x278, 0x279, {"PPRSTATUS /dev/parport1"}},
      {0x278, 0x379, {}},
  };
  for (const Case& c : reads) {
    std::unique_ptr<PpdevPort> port = OpenAt(c.base);
    // No expected call means the read floated; one call means it returned the 0x5A set above.
    const std::uint8_t expected = c.calls.empty() ? kFloatingBus : 0x5A;
    EXPECT_EQ(port->In(c.port), expected) << "read of " << Hex(c.port);
    EXPECT_EQ(calls_.calls, c.calls) << "read of " << Hex(c.port) << " at base " << Hex(c.base);
  }
}

TEST_F(PpdevPortTest, EveryByteReachesTheKernelAndComesBackUnchanged) {
  std::unique_ptr<PpdevPort> port = OpenAt(0x378);
  // value is unsigned rather than uint8_t so that the loop ends after 0xFF instead of wrapping to
  // 0 and never ending.
  for (unsigned value = 0; value <= 0xFF; ++value) {
    calls_.calls.clear();
    port->Out(0x378, static_cast<std::uint8_t>(value));
    port->Out(0x37A, static_cast<std::uint8_t>(value));
    calls_.status = static_cast<std::uint8_t>(value);
    const std::uint8_t status = port->In(0x379);
    ASSERT_EQ(calls_.calls,
              (Calls{"PPWDATA /dev/parport1 " + Hex(value),
                     "PPWCONTROL /dev/parport1 " + Hex(value), "PPRSTATUS /dev/parport1"}));
    ASSERT_EQ(status, value) << "the status byte is the register's, no bit inverted";
  }
}

// The fake holds a status byte, but PPRSTATUS fails with EFAULT, so In must answer kFloatingBus
// rather than anything from the failed call.
TEST_F(PpdevPortTest, AFailedStatusReadFloats) {
  std::unique_ptr<PpdevPort> port = OpenAt(0x378);
  calls_.status = 0x00;
  calls_.ioctlErrors[PPRSTATUS] = EFAULT;
  EXPECT_EQ(port->In(0x379), kFloatingBus);
}

// Destruction issues exactly PPRELEASE then close, with no register write before them.
TEST_F(PpdevPortTest, DestructionReleasesTheClaimThenClosesAndWritesNothing) {
  std::unique_ptr<PpdevPort> port = OpenAt(0x378);
  port.reset();
  EXPECT_EQ(calls_.calls, (Calls{"PPRELEASE /dev/parport1", "close /dev/parport1"}));
  EXPECT_TRUE(calls_.OpenDescriptors().empty());
}

TEST_F(PpdevPortTest, APortAnotherDriverHoldsIsBusyAndTheDeviceIsClosed) {
  // With PPEXCL the kernel refuses the registration when lp or another client is registered
  // on the port: PPCLAIM fails with ENXIO instead of sleeping.
  calls_.claimErrors[kDevice] = ENXIO;
  const PpdevPort::Opening opening = PpdevPort::Open(calls_, kDevice, 0x378);
  EXPECT_EQ(opening.claim, PpdevClaim::kBusy);
  EXPECT_EQ(opening.port, nullptr);
  EXPECT_EQ(calls_.calls, (Calls{"open /dev/parport1", "PPEXCL /dev/parport1",
                                 "PPCLAIM /dev/parport1", "close /dev/parport1"}))
      << "an unclaimed device is not released";
  EXPECT_TRUE(calls_.OpenDescriptors().empty());
}

// Every failure before a port exists gives kUnavailable and no port, and PPDATADIR refused after a
// successful claim must release before closing. Each case uses its own FakePortCalls so that the
// fixture's calls and errors do not mix in.
TEST_F(PpdevPortTest, ADeviceThatCannotBeHadIsUnavailableAndLeftClosed) {
  struct Case {
    const char* what;
    std::string path;
    int openError;
    unsigned long failingRequest;
    Calls calls;
  };
  const std::vector<Case> cases{
      {"no device node", "/dev/parport9", 0, 0, {"open /dev/parport9"}},
      {"no permission", kDevice, EACCES, 0, {"open /dev/parport1"}},
      {"not a ppdev device",
       kDevice,
       0,
       PPEXCL,
       {"open /dev/parport1", "PPEXCL /dev/parport1", "close /dev/parport1"}},
      {"data direction refused",
       kDevice,
       0,
       PPDATADIR,
       {"open /dev/parport1", "PPEXCL /dev/parport1", "PPCLAIM /dev/parport1",
        "PPDATADIR /dev/parport1 0", "PPRELEASE /dev/parport1", "close /dev/parport1"}},
  };
  for (const Case& c : cases) {
    FakePortCalls calls;
    calls.devices.insert(kDevice);
    // Zero means no error in both fields, so only nonzero values are installed; ENOTTY is the
    // errno for an ioctl the file does not support.
    if (c.openError != 0) calls.openErrors[c.path] = c.openError;
    if (c.failingRequest != 0) calls.ioctlErrors[c.failingRequest] = ENOTTY;
    const PpdevPort::Opening opening = PpdevPort::Open(calls, c.path, 0x378);
    EXPECT_EQ(opening.claim, PpdevClaim::kUnavailable) << c.what;
    EXPECT_EQ(opening.port, nullptr) << c.what;
    EXPECT_EQ(calls.calls, c.calls) << c.what;
    EXPECT_TRUE(calls.OpenDescriptors().empty()) << c.what;
  }
}

// Probe opens, sets exclusive and claims, then releases and closes, with no PPDATADIR and no
// register request; a claim refused with ENXIO gives kBusy and still leaves no descriptor open.
TEST_F(PpdevPortTest, ProbeClaimsAndLetsGoWithoutTouchingARegister) {
  EXPECT_EQ(PpdevPort::Probe(calls_, kDevice), PpdevClaim::kClaimed);
  EXPECT_EQ(calls_.calls,
            (Calls{"open /dev/parport1", "PPEXCL /dev/parport1", "PPCLAIM /dev/parport1",
                   "PPRELEASE /dev/parport1", "close /dev/parport1"}));
  calls_.calls.clear();
  calls_.claimErrors[kDevice] = ENXIO;
  EXPECT_EQ(PpdevPort::Probe(calls_, kDevice), PpdevClaim::kBusy);
  EXPECT_TRUE(calls_.OpenDescriptors().empty());
}

// The operating system's own calls on files that are no ppdev device: refused at once.
TEST(PpdevPortOnThisSystem, NonDevicesAreUnavailableWithoutWaiting) {
  FakeSystemTree tree;
  const std::filesystem::path plainFile = tree.Dev() / "parport0";
  std::ofstream(plainFile) << "not a device";
  // One path names no file at all and the other a regular file; both must come back kUnavailable
  // through SystemPortCalls.
  for (const std::filesystem::path& path : {tree.Dev() / "parport5", plainFile}) {
    const PpdevPort::Opening opening = PpdevPort::Open(SystemPortCalls(), path.string(), 0x378);
    EXPECT_EQ(opening.claim, PpdevClaim::kUnavailable) << path;
    EXPECT_EQ(opening.port, nullptr) << path;
  }
}

}  // namespace
}  // namespace zelkor::testing
