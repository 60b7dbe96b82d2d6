// zelkor-cli at the workbench, run as a user or a script runs it on the simulated board: why
// a chip failed, the JSON object, unstable bits, placement and a production run.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "image_files/image_formats.h"
#include "temp_dir_test.h"

namespace zelkor::testing {
namespace {

// Every child run in this file is waited on for at most this long, through Wait.
constexpr std::chrono::seconds kRunLimit{300};

class CliWorkbenchTest : public TempDirTest {
 protected:
  // Starts zelkor-cli with args and no extra environment; the ProcessEnd gives the exit code,
  // standard output and standard error that the tests check.
  ProcessEnd Run(const std::vector<std::string>& args) {
    ChildProcess cli(ZELKOR_CLI_PATH, args);
    return cli.Wait(kRunLimit);
  }
  // zelkor-cli with its standard input fed by a shell pipe.
  ProcessEnd Piped(const std::string& input, const std::string& args) {
    // The input becomes a printf format inside single quotes, so callers write "\\n" for a line
    // feed and must not put a single quote in it. The args string goes to the shell as written, so
    // callers quote any path themselves, as the production run does.
    ChildProcess shell("/bin/sh", {"-c", "printf '" + input + "' | '" ZELKOR_CLI_PATH "' " + args});
    return shell.Wait(kRunLimit);
  }
  // Each byte is a * 11 plus the page number a >> 8, kept to 8 bits, so pages differ: byte 1 is
  // 11, byte 256 is 2817 mod 256 = 1.
  std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t a = 0; a < size; ++a) bytes[a] = static_cast<std::uint8_t>(a * 11 + (a >> 8));
    return bytes;
  }
};

TEST_F(CliWorkbenchTest, AFailedVerifyIsOneJsonObjectWithTheKindsOfItsBits) {
  // The chip holds other data than the image: bits at 0 where the image wants 1.
  std::vector<std::uint8_t> chip(32768, 0x00), image(32768, 0xFF);
  // Each of the 32768 bytes differs in all 8 bits, which gives 32768 mismatches and 262144 bits at
  // 0 that the image wants at 1.
  SaveImage(files_, PathOf("chip.bin"), ImageFormat::Raw, chip);
  SaveImage(files_, PathOf("image.bin"), ImageFormat::Raw, image);
  const ProcessEnd end = Run({"--sim", "--image", PathOf("chip.bin"), "--chip", "27c256", "--json",
                              "verify", PathOf("image.bin")});
  EXPECT_EQ(end.exitCode, 1) << end.err;
  // parse throws unless standard output holds one JSON value and nothing else, so the report must
  // go to standard error only.
  const nlohmann::json json = nlohmann::json::parse(end.out);
  EXPECT_EQ(json["outcome"], "mismatches");
  EXPECT_EQ(json["exit_code"], 1);
  EXPECT_EQ(json["counts"]["mismatches"], 32768);
  EXPECT_EQ(json["counts"]["not_erased_bits"], 32768 * 8);
  EXPECT_EQ(json["mismatches"]["dominant"], "not_erased");
  // All 32768 bytes mismatch, yet the object lists only 16 of them.
  EXPECT_EQ(json["mismatches"]["first"].size(), 16u);
  EXPECT_NE(end.err.find("Mostly not erased"), std::string::npos) << "reports on standard error";

  // Every outcome keeps its exit code and still prints its object.
  const struct {
    // Arguments for one run, the exit code it must end with, and the outcome its object must name.
    std::vector<std::string> args;
    int exitCode;
    const char* outcome;
  } cases[] = {
      {{"--sim", "--chip", "27c256", "--json", "blank"}, 0, "done"},
      {{"--sim", "--no-board", "--chip", "27c256", "--json", "blank"}, 3, "no_board"},
      {{"--sim", "--chip", "27c256", "--json", "verify", PathOf("none.bin")}, 2, "bad_file"},
      {{"--chip", "27c999", "--json", "blank"}, 2, "bad_usage"},
  };
  // Exit codes run 0 for done, 1 for mismatches, 2 for a bad file or bad usage and 3 for no board,
  // and the object repeats the code as exit_code. The unknown chip 27c999 is refused with no --sim
  // given.
  for (const auto& c : cases) {
    const ProcessEnd run = Run(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    const nlohmann::json object = nlohmann::json::parse(run.out);
    EXPECT_EQ(object["outcome"], c.outcome) << run.out;
    EXPECT_EQ(object["exit_code"], c.exitCode) << run.out;
  }
}

TEST_F(CliWorkbenchTest, WithNoBoardWriteEndsAfterTheSearch) {
  SaveImage(files_, PathOf("image.bin"), ImageFormat::Raw, Pattern(32768));
  const ProcessEnd end =
      Run({"--sim", "--no-board", "--chip", "27c256", "--force", "write", PathOf("image.bin")});
  // The message must appear and the question about writing over the chip must not.
  EXPECT_EQ(end.exitCode, 3);
  EXPECT_NE(end.err.find("no programmer board answered"), std::string::npos) << end.err;
  EXPECT_EQ(end.err.find("write over it"), std::string::npos) << "no question about the chip:\n"
                                                              << end.err;
}

// No board is said once, in one line, and nothing after it; the report says it too.
TEST_F(CliWorkbenchTest, WithNoBoardOneLineSaysSoAndTheReportCarriesIt) {
  // detect lists the ports it tried between the two.
  for (const auto& [command, ports] :
       {std::pair<const char*, const char*>{"blank", ""},
        {"detect", "0x378: simulated, no answer\n0x278: simulated, no answer\n"}}) {
    SCOPED_TRACE(command);
    // --json is given, so standard output holds the object while standard error is compared whole
    // below.
    const ProcessEnd end = Run({"--sim", "--no-board", "--json", "--chip", "27c512", command});
    EXPECT_EQ(end.exitCode, 3);
    // For blank there are exactly two lines: the message, then the hint naming both ports. For
    // detect, one line per port tried comes between them.
    EXPECT_EQ(end.err, std::string("no programmer board answered\n") + ports +
                           "zelkor-cli: looked at 0x378 and 0x278: check the cable and the board's "
                           "power\n");
    const nlohmann::json object = nlohmann::json::parse(end.out);
    EXPECT_EQ(object["outcome"], "no_board");
    // The object gives both a kind for scripts and the same text that standard error shows.
    EXPECT_EQ(object["message"]["kind"], "board_not_found");
    EXPECT_EQ(object["message"]["text"], "no programmer board answered");
  }
}

TEST_F(CliWorkbenchTest, PassesFindTheFlakyBitsOfAByte) {
  // 0x81 is the mask of the bits made unstable at address 0x1234, and the chip is read three
  // times.
  const ProcessEnd end = Run({"--sim", "--chip", "27c512", "--flaky-byte", "0x1234:0x81", "--json",
                              "read", PathOf("dump.bin"), "--passes", "3"});
  EXPECT_EQ(end.exitCode, 1) << end.err;
  const nlohmann::json json = nlohmann::json::parse(end.out);
  EXPECT_EQ(json["outcome"], "unstable");
  ASSERT_EQ(json["unstable"].size(), 1u) << end.out;
  EXPECT_EQ(json["unstable"][0]["address"], 0x1234);
  // Only bits inside 0x81 are allowed; the check doesn't require both of them to be reported.
  EXPECT_EQ(json["unstable"][0]["bits"].get<int>() & ~0x81, 0);
  // One value per pass, so three.
  EXPECT_EQ(json["unstable"][0]["values"].size(), 3u);
  EXPECT_NE(end.err.find("0x1234: unstable bits"), std::string::npos) << end.err;

  const ProcessEnd steady =
      Run({"--sim", "--chip", "27c512", "read", PathOf("dump.bin"), "--passes", "3", "--force"});
  EXPECT_EQ(steady.exitCode, 0) << steady.err;
}

TEST_F(CliWorkbenchTest, TheLanesOfAPairWrittenThroughTheBoardAreTheSetSplitByHand) {
  const auto set = Pattern(65536);
  SaveImage(files_, PathOf("set.hex"), ImageFormat::IntelHex, set);
  // Lane k of 2 takes bytes 2a + k of the 64 KiB set, one 32 KiB 27c256 each: chip byte 5 of lane
  // 1 is set byte 11.
  for (const unsigned lane : {0u, 1u}) {
    const std::string state = PathOf("chip" + std::to_string(lane) + ".bin");
    const std::string laneText = std::to_string(lane) + "/2";
    const ProcessEnd written = Run({"--sim", "--state", state, "--chip", "27c256", "write",
                                    PathOf("set.hex"), "--lane", laneText});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    // The --state file holds the simulated chip's bytes after the run, read back whole to compare
    // each byte.
    std::ifstream in(state, std::ios::binary);
    const std::vector<std::uint8_t> chip{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(chip.size(), 32768u);
    for (std::size_t a = 0; a < chip.size(); ++a) {
      ASSERT_EQ(chip[a], set[2 * a + lane]) << "lane " << lane << " at " << a;
    }
    const ProcessEnd verified = Run({"--sim", "--state", state, "--chip", "27c256", "verify",
                                     PathOf("set.hex"), "--lane", laneText});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
  }
  // The set linked for 0x8000: the offset brings the even half of it to the chip.
  const ProcessEnd moved = Run({"--sim", "--state", PathOf("chip0.bin"), "--chip", "27c256",
                                "verify", PathOf("set.hex"), "--offset", "-0x8000"});
  // With the set starting at 0, an offset of -0x8000 would put its first half below address 0, and
  // that is refused with exit 2.
  EXPECT_EQ(moved.exitCode, 2) << "data below address 0 is refused: " << moved.err;
  EXPECT_NE(moved.err.find("lies before the chip's first byte"), std::string::npos) << moved.err;
}

TEST_F(CliWorkbenchTest, AProductionRunOfThreeChipsWithADeadByteInTheSecond) {
  // The serial number's bytes are left FF in the image.
  std::vector<std::uint8_t> firmware = Pattern(65536);
  // The two bytes at 0xFFF0 are left at 0xFF, where --serial 0xFFF0:1 places the serial starting
  // at 1.
  firmware[0xFFF0] = firmware[0xFFF1] = 0xFF;
  SaveImage(files_, PathOf("fw.bin"), ImageFormat::Raw, firmware);
  const std::string log = PathOf("run.jsonl");
  // Three line feeds on standard input, one per chip of --repeat, and the dead byte at 0x100 is in
  // the second chip.
  const ProcessEnd end =
      Piped("\\n\\n\\n", "--sim --chip 27c512 --dead-byte 0x100@2 write '" + PathOf("fw.bin") +
                             "' --repeat --log '" + log + "' --serial 0xFFF0:1");
  // One failed chip is enough for exit 1, even though the run went on.
  EXPECT_EQ(end.exitCode, 1) << end.err;
  std::ifstream in(log);
  std::vector<nlohmann::json> lines;
  // The log holds one JSON object per line, one line per chip.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["outcome"], "done");
  EXPECT_EQ(lines[0]["serial"], 1);
  EXPECT_NE(lines[1]["outcome"], "done");
  EXPECT_EQ(lines[1]["serial"], nullptr) << "a failed chip's line gives it no number";
  // The number the failed chip would have had is recorded as unused and goes to the next chip
  // instead.
  EXPECT_EQ(lines[1]["serial_unused"], 2);
  EXPECT_EQ(lines[2]["outcome"], "done");
  EXPECT_EQ(lines[2]["serial"], 2) << "the failed chip used no number";
  // The summary is the last line of standard error.
  EXPECT_TRUE(end.err.ends_with("\nchips: 3, verified: 2, failed: 1, serials given: 1..2\n"))
      << end.err;
}

TEST_F(CliWorkbenchTest, DiagShowsTheWindowsMessagesOneLineOfInputEach) {
  // Ten messages: the warning, six levels, the delay test and its end, with one line to spare.
  const ProcessEnd end = Piped("\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n", "--sim --empty-socket diag");
  EXPECT_EQ(end.exitCode, 0) << end.err;
  for (const char* text :
       {"make sure the programmer's socket is empty", "supply voltage VCC is now 0 V",
        "programming voltage VPP is now 12.75 V", "50 Hz square wave", "delay test finished"}) {
    EXPECT_NE(end.err.find(text), std::string::npos) << text;
  }
  // The end of input answers the messages that are left.
  const ProcessEnd early = Piped("", "--sim --empty-socket diag");
  // Running out of input still exits 0.
  EXPECT_EQ(early.exitCode, 0) << early.err;
}

}  // namespace
}  // namespace zelkor::testing
