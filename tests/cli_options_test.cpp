#include "app/cli/cli_options.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/cli/exit_codes.h"

namespace zelkor::cli {
namespace {

ParsedCommandLine Parse(const std::vector<std::string>& args, std::string* err = nullptr) {
  std::ostringstream out, errors;
  ParsedCommandLine parsed = ParseCommandLine("zelkor-cli", args, out, errors);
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
  EXPECT_EQ(r.simArgs, (std::vector<std::string>{"--chip", "27C256", "--fault", "counter-stuck",
                                                 "--dead-byte", "0x10"}));
}

TEST(CliOptions, DefaultsAreRapidAndTheFormatByExtension) {
  const ParsedCommandLine parsed = Parse({"--chip", "27c512", "verify", "a.hex"});
  ASSERT_TRUE(parsed.request);
  EXPECT_EQ(parsed.request->algorithm, WriteAlgorithm::Rapid);
  EXPECT_FALSE(parsed.request->format);
  EXPECT_FALSE(parsed.request->force);
  EXPECT_FALSE(parsed.request->sim);
  ASSERT_TRUE(Parse({"detect"}).request) << "detect needs no chip";
  ASSERT_TRUE(Parse({"checksum", "a.bin"}).request) << "nor the checksum of a file";
}

TEST(CliOptions, BadCommandLinesAreExitCodeTwoWithAReason) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"blank"}, "--chip"},
      {{"checksum"}, "--chip"},
      {{"--chip", "27c128", "blank"}, "27c128"},
      {{"--chip", "2", "blank"}, "not in"},
      {{"--chip", "27c512", "--algorithm", "fast", "write", "a.hex"}, "fast"},
      {{"--chip", "27c512", "write"}, "FILE"},
      {{"--chip", "27c512", "--image", "a.bin", "blank"}, "--sim"},
      {{"--chip", "27c512"}, "A subcommand is required"},
      {{"--chip", "27c512", "erase"}, "A subcommand is required"},
  };
  for (const auto& [args, reason] : cases) {
    std::string err;
    const ParsedCommandLine parsed = Parse(args, &err);
    EXPECT_FALSE(parsed.request) << args.back();
    EXPECT_EQ(parsed.exitCode, kExitBadUsage) << args.back();
    EXPECT_NE(err.find(reason), std::string::npos) << err;
  }
  const ParsedCommandLine help = Parse({"--help"});
  EXPECT_FALSE(help.request);
  EXPECT_EQ(help.exitCode, kExitDone);
}

}  // namespace
}  // namespace zelkor::cli
