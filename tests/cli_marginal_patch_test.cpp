// zelkor-cli on the simulated board, run as a technician runs it: the marginal bytes of a RAPID
// write named in the verdict, the listing, the JSON object and a production run's log, and the
// line of a patch, in English and in Russian.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "cli_locale.h"
#include "temp_dir_test.h"

namespace zelkor::testing {
namespace {

// How long Wait gives each run, whether it is a single write or the two-chip production run.
constexpr std::chrono::seconds kRunLimit{120};

class CliMarginalPatchTest : public TempDirTest {
 protected:
  void SetUp() override {
    // Every byte to program: none is FF.
    std::vector<std::uint8_t> image(32768);
    for (std::size_t a = 0; a < image.size(); ++a) {
      // The remainder of division by 0xFF runs 0 to 254, so no byte is FF and every address must
      // be programmed; a = 256 gives (1792 + 1) % 255 = 8.
      image[a] = static_cast<std::uint8_t>((a * 7 + (a >> 8)) % 0xFF);
    }
    WriteFile("fw.bin", image);
  }

  // Puts --sim --chip 27c256 ahead of the case's own arguments, so the cases name only options and
  // the command; the locale is C unless a language is given.
  ProcessEnd Run(const std::vector<std::string>& args, const char* lang = "C") {
    std::vector<std::string> all{"--sim", "--chip", "27c256"};
    all.insert(all.end(), args.begin(), args.end());
    ChildProcess cli(ZELKOR_CLI_PATH, all, LocaleEnvironment(lang));
    return cli.Wait(kRunLimit);
  }
};

// Turns each "ADDRESS:PULSES" into a --weak-byte pair; an empty list adds nothing.
std::vector<std::string> WeakBytes(const std::vector<std::string>& troubles) {
  std::vector<std::string> args;
  for (const std::string& t : troubles) args.insert(args.end(), {"--weak-byte", t});
  return args;
}

// A byte needing PULSES in all gets PULSES - 1 in phase 2: more than two there is marginal.
TEST_F(CliMarginalPatchTest, AMarginalByteIsNamedInTheVerdictTheListingAndTheObject) {
  struct Case {
    std::vector<std::string> weak;
    nlohmann::json marginal;  // as the object lists them
    const char* verdictEnd;   // after the CRC and the time; "" where nothing is added
    std::vector<std::string> listing;
  };
  // By the rule above, 0x0100:2 and 0x0200:3 need 1 and 2 added pulses, which is not more than
  // two, so neither is marginal. In the last case 0x0300:3 is dropped for the same reason, and the
  // other two are listed by address even though 0x0200 is given first.
  const Case cases[] = {
      {{}, nlohmann::json::array(), "", {}},
      {{"0x0100:2", "0x0200:3"}, nlohmann::json::array(), "", {}},
      {{"0x0100:4"},
       {{{"address", 256}, {"pulses", 3}}},
       "; but the byte at 0x0100 is marginal: a chip with marginal bytes may not keep them",
       {"1 marginal byte, which needed more than 2 added pulses to read back right:",
        "  0x0100: 3 added pulses"}},
      {{"0x0200:9", "0x0100:5", "0x0300:3"},
       {{{"address", 256}, {"pulses", 4}}, {{"address", 512}, {"pulses", 8}}},
       "; but 2 bytes are marginal, the first at 0x0100: a chip with marginal bytes may not keep "
       "them",
       {"2 marginal bytes, each of which needed more than 2 added pulses to read back right:",
        "  0x0100: 4 added pulses", "  0x0200: 8 added pulses"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.weak));
    std::vector<std::string> args = WeakBytes(c.weak);
    args.insert(args.end(), {"--json", "write", PathOf("fw.bin")});
    const ProcessEnd end = Run(args);
    // A marginal byte still ends the write with exit code 0; only the verdict and the listing
    // change.
    ASSERT_EQ(end.exitCode, 0) << end.err;
    const nlohmann::json json = nlohmann::json::parse(end.out);
    EXPECT_EQ(json["marginal"], c.marginal);
    EXPECT_EQ(json["counts"]["marginal"], c.marginal.size());
    const std::string verdict = LastLine(end.err);
    EXPECT_TRUE(verdict.starts_with("27C256 written and verified: 32768 bytes")) << verdict;
    const std::string seconds = " s";
    // With no marginal byte, the verdict ends on its time, and "marginal" appears nowhere in
    // standard error.
    if (*c.verdictEnd == '\0') {
      EXPECT_TRUE(verdict.ends_with(seconds)) << verdict;
      EXPECT_EQ(end.err.find("marginal"), std::string::npos) << end.err;
    } else {
      EXPECT_TRUE(verdict.ends_with(seconds + c.verdictEnd)) << verdict;
    }
    // The listing's lines must appear together, each ending in a newline; an empty listing is an
    // empty string, which find matches at 0.
    std::string listing;
    for (const std::string& line : c.listing) listing += line + "\n";
    EXPECT_NE(end.err.find(listing), std::string::npos) << end.err;
  }
  // NORMAL has no phase 2 to find one.
  const ProcessEnd normal = Run(
      {"--weak-byte", "0x0100:4", "--json", "--algorithm", "normal", "write", PathOf("fw.bin")});
  // Under NORMAL, the object's marginal is null rather than an empty array.
  EXPECT_TRUE(nlohmann::json::parse(normal.out)["marginal"].is_null()) << normal.out;
}

TEST_F(CliMarginalPatchTest, AProductionRunNamesAChipsMarginalBytesInItsLineAndTheLog) {
  const std::string log = PathOf("run.jsonl");
  // The two newlines piped in answer the run's prompts for two chips. The @2 on the weak byte puts
  // it in the second chip only, as the log's two lines show: 0 marginal bytes, then 1. The paths
  // are quoted for the shell.
  ChildProcess shell("/bin/sh",
                     {"-c", "printf '\\n\\n' | '" ZELKOR_CLI_PATH "' --sim --chip 27c256 "
                            "--weak-byte 0x0100:4@2 write '" +
                                PathOf("fw.bin") + "' --repeat --log '" + log + "'"},
                     LocaleEnvironment("C"));
  const ProcessEnd end = shell.Wait(kRunLimit);
  EXPECT_EQ(end.exitCode, 0) << end.err;
  std::ifstream in(log);
  std::vector<nlohmann::json> lines;
  // The log holds one JSON object per line; parse throws on a line that is not one.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["marginal"], 0);
  EXPECT_EQ(lines[0]["first_marginal"], nlohmann::json::array());
  EXPECT_EQ(lines[1]["marginal"], 1);
  EXPECT_EQ(lines[1]["first_marginal"], nlohmann::json::parse(R"([{"address":256,"pulses":3}])"));
  const std::string line2 = "chip 2: verified, CRC-32 ";
  const std::size_t at = end.out.find(line2);
  ASSERT_NE(at, std::string::npos) << end.out;
  EXPECT_NE(end.out.find("; but the byte at 0x0100 is marginal: a chip with marginal bytes may "
                         "not keep them\n",
                         at),
            std::string::npos)
      << end.out;
  const std::size_t chip1 = end.out.find("chip 1: verified, CRC-32 ");
  // Chip 1's line must come before chip 2's; npos, for a line not found, is larger than at, so
  // this fails too.
  ASSERT_LT(chip1, at) << end.out;
  // Everything written up to the end of chip 1's line, so a marginal note for chip 1 would be
  // caught here.
  const std::string chip1Lines = end.out.substr(0, end.out.find('\n', chip1));
  EXPECT_EQ(chip1Lines.find("marginal"), std::string::npos) << "chip 1 had none: " << end.out;
  // The listing is searched for from chip 1's line onward, so it has to come after it.
  EXPECT_NE(end.out.find("1 marginal byte, which needed more than 2 added pulses to read back "
                         "right:\n  0x0100: 3 added pulses\n",
                         chip1),
            std::string::npos)
      << end.out;
}

// Russian: the count's form, the verdict's end and the patch's line.
TEST_F(CliMarginalPatchTest, TheMarginalBytesAndThePatchAreSaidInRussian) {
  // The cases cover Russian count forms: 1 слабый байт, 2 слабых байта, 5 слабых байт, and 3
  // импульса against 5 импульсов. In the patch case the chip already holds the file, so 0 bytes
  // are programmed and --patch answers the question about writing over a chip that is not blank.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> lines;  // whole lines, or the verdict's end after "…"
  } cases[] = {
      {{"--weak-byte", "0x0100:4", "write", PathOf("fw.bin")},
       {"1 слабый байт (понадобилось больше 2 добавочных импульсов):",
        "  0x0100: 3 добавочных импульса",
        "…; но байт по адресу 0x0100 слабый: микросхема со слабыми байтами может их не "
        "сохранить"}},
      {{"--weak-byte", "0x0100:6", "--weak-byte", "0x0200:7", "--weak-byte", "0x0300:8",
        "--weak-byte", "0x0400:9", "--weak-byte", "0x0500:6", "write", PathOf("fw.bin")},
       {"5 слабых байт (каждому понадобилось больше 2 добавочных импульсов):",
        "  0x0100: 5 добавочных импульсов", "  0x0400: 8 добавочных импульсов",
        "…; но 5 байт оказались слабыми, первый — по адресу 0x0100: микросхема со слабыми "
        "байтами может их не сохранить"}},
      {{"--weak-byte", "0x0100:4", "--weak-byte", "0x0200:5", "write", PathOf("fw.bin")},
       {"2 слабых байта (каждому понадобилось больше 2 добавочных импульсов):",
        "…; но 2 байта оказались слабыми, первый — по адресу 0x0100: микросхема со слабыми "
        "байтами может их не сохранить"}},
      {{"--image", PathOf("fw.bin"), "--patch", "write", PathOf("fw.bin")},
       {"--patch: запрограммировано 0 байт, остальные уже совпадали с образом",
        "Микросхема содержит информацию, все равно записывать? -- да (--patch)"}},
  };
  for (const auto& c : cases) {
    const ProcessEnd end = Run(c.args, "ru_RU.UTF-8");
    EXPECT_EQ(end.exitCode, 0) << end.err;
    // Lines may be written to either stream, so both are searched, and each whole line must end in
    // a newline.
    const std::string text = end.out + end.err;
    for (const std::string& line : c.lines) {
      const std::string ellipsis = "…";
      // The ellipsis is more than one byte in UTF-8, so its size, not 1, is what substr skips.
      if (line.starts_with(ellipsis)) {
        EXPECT_TRUE(LastLine(end.err).ends_with(line.substr(ellipsis.size()))) << end.err;
      } else {
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << "\nin\n" << text;
      }
    }
  }
}

}  // namespace
}  // namespace zelkor::testing
