/*
 * Tests the command-line parser by calling ParseCommandLine with English words and looking at the
 * ParsedCommandLine it returns. A line it accepts yields a CliRequest holding the command, the
 * chip, the write choices and the simulated board's setup. A line it refuses yields no request,
 * exit code kExitBadUsage and a reason on the error stream. Help and version yield no request and
 * kExitDone. The cases cover choices in any spelling, defaults, options on either side of the
 * command, and decimal or 0x numbers for the placement options.
 */
#include "app/cli/cli_options.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/cli/command_outcome.h"

namespace zelkor::cli {
namespace {

// Standard output is thrown away; the error stream goes to err when a pointer is given.
ParsedCommandLine Parse(const std::vector<std::string>& args, std::string* err = nullptr) {
  std::ostringstream out, errors;
  ParsedCommandLine parsed = ParseCommandLine("zelkor-cli", args, out, errors, Words::English());
  if (err) *err = errors.str();
  return parsed;
}

TEST(CliOptions, ChoicesAreTakenInAnySpellingAndTheSimulatedBoardGetsItsOwnOptions) {
  const ParsedCommandLine parsed =
      Parse({"--sim", "--chip", "27C256", "--algorithm", "Normal", "--format", "SREC", "--force",
             "--fault", "counter-stuck", "--dead-byte", "0x10", "write", "rom.bin"});
  ASSERT_TRUE(parsed.request);
  const CliRequest& r = *parsed.request;
  EXPECT_EQ(r.command, Command::Write);
  EXPECT_EQ(r.file, "rom.bin");
  EXPECT_EQ(r.chip, Chip::C27C256);
  EXPECT_EQ(r.algorithm, WriteAlgorithm::Normal);
  EXPECT_EQ(r.format, ImageFormat::SRecord);
  EXPECT_TRUE(r.force);
  EXPECT_TRUE(r.sim);
  EXPECT_EQ(r.simBoard.chip, sim::EpromType::C27C256);
  EXPECT_EQ(r.simBoard.faults.counter, sim::CounterFault::FeedbackStuck);
  EXPECT_EQ(r.simBoard.everyChip.deadBytes, (std::map<std::uint32_t, std::uint8_t>{{0x10, 0xFF}}));
}

TEST(CliOptions, DefaultsAreRapidAndTheFormatByExtension) {
  const ParsedCommandLine parsed = Parse({"--chip", "27c512", "verify", "a.hex"});
  ASSERT_TRUE(parsed.request);
  EXPECT_EQ(parsed.request->algorithm, WriteAlgorithm::Rapid);
  // No --format gives an empty optional, so the format is left to the file's extension.
  EXPECT_FALSE(parsed.request->format);
  EXPECT_FALSE(parsed.request->force);
  EXPECT_FALSE(parsed.request->sim);
  // The simulated socket takes its chip from --chip even without --sim.
  EXPECT_EQ(parsed.request->simBoard.chip, sim::EpromType::C27C512) << "the socket follows --chip";
  // detect needs no chip, and neither does the checksum of a file.
  ASSERT_TRUE(Parse({"detect"}).request) << "detect needs no chip";
  ASSERT_TRUE(Parse({"checksum", "a.bin"}).request) << "nor the checksum of a file";
}

TEST(CliOptions, BadCommandLinesAreExitCodeTwoWithAReason) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"blank"}, "--chip"},
      {{"checksum"}, "--chip"},
      {{"--chip", "27c128", "blank"}, "27c128"},
      {{"--chip", "2", "blank"}, "\"2\" is none of 27c256, 27c512"},
      {{"--chip", "27c512", "--algorithm", "fast", "write", "a.hex"}, "fast"},
      {{"--chip", "27c512", "write"}, "write needs FILE"},
      {{"--chip", "27c512", "--image", "a.bin", "blank"}, "--image needs --sim"},
      {{"--chip", "27c512", "write", "a", "--log", "l"}, "--log needs --repeat"},
      {{"--chip", "27c512", "read", "a", "--passes", "0"}, "--passes takes a number from 1"},
      {{"--chip", "27c512", "read", "a", "--passes", "x"}, "--passes takes a number from 1"},
      {{"--chip", "27c512", "write", "a", "--serial", "0:1:9"}, "--serial: BYTES is 1 to 4, not 9"},
      {{"--chip", "27c512"}, "a command is required"},
      {{"--chip", "27c512", "erase"}, "unknown command \"erase\""},
      {{"--chip", "27c512", "write", "a.hex", "b.hex"}, "unexpected \"b.hex\""},
      {{"--chip", "27c512", "write", "a.hex", "--lane", "2/2"}, "--lane takes K/M"},
      {{"--chip", "27c512", "verify", "a.hex", "--fill", "0x100"}, "--fill takes a byte"},
      {{"--chip", "27c512", "verify", "a.hex", "--offset", "16k"}, "--offset takes"},
      {{"--chip", "27c512", "read", "a.hex", "--lane", "0/2"}, "unknown option \"--lane\""},
  };
  // Each case must give no request, the bad-usage exit code and a reason containing the expected
  // text; args.back() labels a failure.
  for (const auto& [args, reason] : cases) {
    std::string err;
    const ParsedCommandLine parsed = Parse(args, &err);
    EXPECT_FALSE(parsed.request) << args.back();
    EXPECT_EQ(parsed.exitCode, kExitBadUsage) << args.back();
    EXPECT_NE(err.find(reason), std::string::npos) << err;
  }
  // --help yields no request and exits as done.
  const ParsedCommandLine help = Parse({"--help"});
  EXPECT_FALSE(help.request);
  EXPECT_EQ(help.exitCode, kExitDone);
}

TEST(CliOptions, ChipOptionsStandOnEitherSideOfTheCommandAndItsHelpListsThem) {
  // Chip options work the same before and after the command name.
  for (const auto& args : {std::vector<std::string>{"--chip", "27c256", "--force", "write", "a"},
                           std::vector<std::string>{"write", "a", "--force", "--chip", "27c256"}}) {
    const ParsedCommandLine parsed = Parse(args);
    ASSERT_TRUE(parsed.request) << args.front();
    EXPECT_EQ(parsed.request->chip, Chip::C27C256) << args.front();
    EXPECT_TRUE(parsed.request->force) << args.front();
  }
  std::ostringstream out, err;
  // Help for write must list the chip and placement options on standard output.
  EXPECT_EQ(
      ParseCommandLine("zelkor-cli", {"write", "--help"}, out, err, Words::English()).exitCode,
      kExitDone);
  for (const char* option :
       {"--chip", "--algorithm", "--force", "--format", "--offset", "--lane"}) {
    EXPECT_NE(out.str().find(option), std::string::npos) << option << " in:\n" << out.str();
  }
}

TEST(CliOptions, PlacementNumbersAreDecimalOr0xHexadecimalNeverOctal) {
  const struct {
    const char* offset;
    long long value;
  } cases[] = {{"010", 10}, {"-010", -10}, {"0x10", 16}, {"-0x8000", -0x8000}, {"09", 9}};
  for (const auto& c : cases) {
    const ParsedCommandLine parsed =
        Parse({"--chip", "27c256", "write", "set.hex", "--offset", c.offset, "--fill", "010"});
    ASSERT_TRUE(parsed.request) << c.offset;
    EXPECT_EQ(parsed.request->placement.offset, c.value) << c.offset;
    EXPECT_EQ(parsed.request->placement.fill, std::uint8_t{10});
  }
  std::string err;
  // --fill accepts only 0..255, so -1 is refused.
  EXPECT_FALSE(Parse({"--chip", "27c256", "write", "a", "--fill", "-1"}, &err).request);
  EXPECT_NE(err.find("--fill takes a byte"), std::string::npos) << err;
}

TEST(CliOptions, PlacementIsReadInCNotationWithANegativeOffset) {
  const ParsedCommandLine parsed = Parse({"--chip", "27c256", "write", "set.hex", "--offset",
                                          "-0x8000", "--fill", "0", "--lane", "1/2"});
  ASSERT_TRUE(parsed.request);
  const ImagePlacement& p = parsed.request->placement;
  EXPECT_EQ(p.offset, -0x8000);
  EXPECT_EQ(p.fill, std::uint8_t{0});
  ASSERT_TRUE(p.lane);
  EXPECT_EQ(p.lane->index, 1u);
  EXPECT_EQ(p.lane->count, 2u);
  // With no placement option, Given() reports that no placement was set.
  EXPECT_FALSE(Parse({"--chip", "27c256", "write", "a.bin"}).request->placement.Given());
}

TEST(CliOptions, VersionAnswersAlone) {
  std::ostringstream out, err;
  const ParsedCommandLine parsed =
      ParseCommandLine("zelkor-cli", {"--version"}, out, err, Words::English());
  EXPECT_FALSE(parsed.request);
  EXPECT_EQ(parsed.exitCode, kExitDone);
  // The version line must begin with the program name and a space.
  EXPECT_EQ(out.str().rfind("zelkor-cli ", 0), 0u) << out.str();
}

}  // namespace
}  // namespace zelkor::cli
