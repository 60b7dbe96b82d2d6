// What zelkor-cli says and writes when something is off, run as a user or a script runs it on
// the simulated board: odd bytes in names, refused command lines, a serial number over data,
// where the board answered, a byte RAPID gave up on, advice and the reasons of refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "image_files/image_formats.h"
#include "support/safe_levels_trace.h"
#include "temp_dir_test.h"

namespace zelkor::testing {
namespace {

// Runs the built zelkor-cli binary as a child process on the simulated board, with the command
// lines a user or a script would give, and checks its exit codes, its standard error and the JSON
// object on standard output. Each test saves image files in the temporary directory, calls Run,
// and then reads back any files the run leaves, such as the chip in --state or the port record in
// --trace. Run gives each process up to this limit of 120 seconds, and ObjectOf parses standard
// output without throwing.
constexpr std::chrono::seconds kRunLimit{120};
constexpr std::size_t k27C256Size = 32768;

class CliReportsTest : public TempDirTest {
 protected:
  ProcessEnd Run(const std::vector<std::string>& args) {
    ChildProcess cli(ZELKOR_CLI_PATH, args);
    ProcessEnd end = cli.Wait(kRunLimit);
    // A run that did not finish is flagged but still returned, so the caller's own checks go on
    // and report whatever output it had.
    EXPECT_TRUE(end.finished) << "still running after " << kRunLimit.count() << " s";
    return end;
  }
  // Data everywhere but where a test leaves FF.
  static std::vector<std::uint8_t> Firmware() {
    std::vector<std::uint8_t> bytes(k27C256Size);
    // Byte a holds a*7+1 modulo 256: 0x0010 gives 0x71, 0x0100 gives 0x01 and 0x0101 gives 0x08,
    // the values the messages below quote.
    for (std::size_t a = 0; a < bytes.size(); ++a) bytes[a] = static_cast<std::uint8_t>(a * 7 + 1);
    return bytes;
  }
  // The object on standard output, parsed as strictly as any script would.
  static nlohmann::json ObjectOf(const ProcessEnd& end) {
    // accept only checks the text, so the raw output is shown on failure. parse with exceptions
    // off then returns a discarded value instead of throwing, so bad output fails an expectation
    // rather than aborting the test.
    EXPECT_TRUE(nlohmann::json::accept(end.out)) << end.out << end.err;
    return nlohmann::json::parse(end.out, nullptr, false);
  }
};

TEST_F(CliReportsTest, BytesThatAreNotUtf8KeepTheObjectValidAndTheWrittenChipSaved) {
  const std::vector<std::uint8_t> image = Firmware();
  // A lone 0xFF byte is never valid UTF-8, so the name reaches the program with an invalid byte in
  // it.
  const std::string name = PathOf("fw\xff.bin");
  SaveImage(files_, name, ImageFormat::Raw, image);
  const std::string state = PathOf("chip.bin");
  const ProcessEnd end =
      Run({"--sim", "--state", state, "--chip", "27c256", "--json", "write", name});
  ASSERT_EQ(end.exitCode, 0) << end.err;
  // ObjectOf also checks that the object still parses with the odd byte in the file name.
  const nlohmann::json json = ObjectOf(end);
  EXPECT_EQ(json["outcome"], "done");
  EXPECT_EQ(json["file"], PathOf("fw\xEF\xBF\xBD.bin")) << "the byte shown as U+FFFD";
  EXPECT_EQ(ReadFile("chip.bin"), image) << "the state holds the written chip";

  // Refused values carry the byte into the message.
  const std::vector<std::vector<std::string>> refused = {
      {"--chip", "\xff", "--json", "blank"},
      {"--json", "--chip", "27c256", "verify", name, "--offset", "1\xff"},
      {"--sim", "--fault", "\xfe", "--json", "--chip", "27c256", "blank"},
  };
  // Each line puts an invalid byte in a different value: the chip name, the --offset number and
  // the --fault name. Every one must still give exit code 2 and a bad_usage object that parses.
  for (const auto& args : refused) {
    const ProcessEnd bad = Run(args);
    EXPECT_EQ(bad.exitCode, 2) << bad.err;
    EXPECT_EQ(ObjectOf(bad)["outcome"], "bad_usage") << bad.out;
  }
}

TEST_F(CliReportsTest, EveryRefusedCommandLineThatAsksForJsonGetsOneObject) {
  // --json takes an optional value. 1, yes, true and even the unrecognised bogus turn the object
  // on, while 0 and false turn it off. After -- the word is a file name, not the option.
  const struct {
    std::vector<std::string> args;
    bool object;
  } cases[] = {
      {{"--json=1", "bogus"}, true},
      {{"--json=yes", "--chip", "27c999", "blank"}, true},
      {{"blank", "--json=true"}, true},  // no --chip
      {{"--json=bogus", "blank"}, true},
      {{"--json", "read", "x.bin", "--chip", "27c256", "--passes", "0"}, true},
      {{"--json=0", "bogus"}, false},
      {{"--json=false", "blank"}, false},
      {{"write", "--", "--json"}, false},  // a file named --json
      {{"bogus"}, false},
  };
  for (const auto& c : cases) {
    // The first and last arguments are enough to tell the cases apart in a failure's trace.
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const ProcessEnd end = Run(c.args);
    EXPECT_EQ(end.exitCode, 2) << end.err;
    // rfind from position 0 can match only at the start, so this requires standard error to begin
    // with the prefix.
    EXPECT_EQ(end.err.rfind("zelkor-cli: ", 0), 0u) << "every refusal has the prefix:\n" << end.err;
    if (!c.object) {
      // Without a JSON request, a refusal writes nothing at all to standard output.
      EXPECT_EQ(end.out, "");
      continue;
    }
    const nlohmann::json json = ObjectOf(end);
    EXPECT_EQ(json["outcome"], "bad_usage");
    EXPECT_EQ(json["exit_code"], 2);
  }
}

TEST_F(CliReportsTest, ASerialNumberOverImageDataIsRefusedBeforeAnyChip) {
  std::vector<std::uint8_t> image = Firmware();
  SaveImage(files_, PathOf("fw.bin"), ImageFormat::Raw, image);
  const std::string trace = PathOf("trace.txt");
  // The serial number's bytes at 0x0100 and 0x0101 land on image data, 0x01 and 0x08, which the
  // message lists.
  const ProcessEnd end = Run({"--sim", "--trace", trace, "--chip", "27c256", "--json", "write",
                              PathOf("fw.bin"), "--serial", "0x100:1"});
  EXPECT_EQ(end.exitCode, 2) << end.err;
  const nlohmann::json json = ObjectOf(end);
  EXPECT_EQ(json["outcome"], "bad_usage");
  EXPECT_EQ(json["message"]["kind"], "serial_over_data");
  EXPECT_EQ(json["message"]["fields"]["bytes"][0]["address"], 0x0100);
  const std::string message = json["message"]["text"];
  EXPECT_NE(message.find("0x0100 (0x01), 0x0101 (0x08)"), std::string::npos) << message;
  // The trace file is compared whole, so anything else sent to the port before the refusal would
  // show up as a difference.
  EXPECT_EQ(ReadFile("trace.txt"), SafeLevelsAloneBytes(Chip::C27C256))
      << "nothing but the safe levels reached the port";

  // Room made: FF where the number goes. A leading zero is decimal.
  image[0x100] = image[0x101] = 0xFF;
  SaveImage(files_, PathOf("room.bin"), ImageFormat::Raw, image);
  const ProcessEnd written = Run({"--sim", "--state", PathOf("chip.bin"), "--chip", "27c256",
                                  "write", PathOf("room.bin"), "--serial", "0x100:0123"});
  ASSERT_EQ(written.exitCode, 0) << written.err;
  const std::vector<std::uint8_t> chip = ReadFile("chip.bin");
  ASSERT_EQ(chip.size(), k27C256Size);
  // Read as octal, 0123 would be 83. The chip instead holds 123 at 0x100 and 0 in the second byte,
  // at 0x101.
  EXPECT_EQ(chip[0x100], 123);
  EXPECT_EQ(chip[0x101], 0);
}

TEST_F(CliReportsTest, DetectSaysWhereTheBoardAnswered) {
  // The base differs from the default, so the JSON and the message must name the port that
  // answered, not the first one tried.
  const ProcessEnd json = Run({"--sim", "--base", "0x278", "--json", "detect"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json object = ObjectOf(json);
  EXPECT_EQ(object["board"]["port"], 0x278);
  EXPECT_EQ(object["board"]["device"], nullptr) << "no device stands before a simulated board";
  EXPECT_NE(json.err.find("board found at 0x278\n"), std::string::npos) << json.err;

  // Every port tried, in order, for a script to pick one from.
  const nlohmann::json ports = nlohmann::json::parse(R"([
      {"base": 888, "device": null, "access": "simulated", "reached": true, "answered": false},
      {"base": 632, "device": null, "access": "simulated", "reached": true, "answered": true}])");
  EXPECT_EQ(object["ports"], ports);

  // Without --base the first port tried answers, so the text has a single line.
  const ProcessEnd text = Run({"--sim", "detect"});
  EXPECT_EQ(text.out, "0x378: simulated, board answered\n");
  EXPECT_EQ(text.err, "board found at 0x378\n");
  const ProcessEnd none = Run({"--sim", "--no-board", "--json", "detect"});
  // Finding no board has its own exit code, 3, apart from the 2 of refused command lines.
  EXPECT_EQ(none.exitCode, 3);
  EXPECT_EQ(ObjectOf(none)["board"], nullptr);
}

TEST_F(CliReportsTest, AByteGivenUpAfterItsLastPulseIsReportedAsUncheckedAndVerifyFindsItWritten) {
  SaveImage(files_, PathOf("fw.bin"), ImageFormat::Raw, Firmware());
  const std::string state = PathOf("chip.bin");
  // Ten pulses: phase 1's and phase 2's nine; the ninth check comes before the last of them.
  const ProcessEnd end = Run({"--sim", "--state", state, "--chip", "27c256", "--weak-byte",
                              "0x10:10", "--json", "write", PathOf("fw.bin")});
  // A chip that fails gives exit code 1, unlike the 2 of refused command lines.
  EXPECT_EQ(end.exitCode, 1) << end.err;
  const nlohmann::json json = ObjectOf(end);
  EXPECT_EQ(json["outcome"], "not_programmable");
  EXPECT_EQ(json["given_up"]["address"], 0x10);
  // The JSON counts all nine pulses given, while the message counts the eight that were checked
  // and mentions the unchecked one on its own.
  EXPECT_EQ(json["given_up"]["pulses"], 9);
  EXPECT_NE(end.err.find("the byte at 0x0010 should hold 0x71, and still read 0xFF after 8 "
                         "pulses; one more went unchecked"),
            std::string::npos)
      << end.err;
  EXPECT_NE(end.err.find("verify with the same image"), std::string::npos) << end.err;
  // The text must not count the unchecked pulse together with the checked ones.
  EXPECT_EQ(end.err.find("after 9 pulses"), std::string::npos) << end.err;

  // The same state file carries the chip from the write into this run.
  const ProcessEnd verify =
      Run({"--sim", "--state", state, "--chip", "27c256", "verify", PathOf("fw.bin")});
  EXPECT_EQ(verify.exitCode, 0) << "the last pulse did the work:\n" << verify.out << verify.err;
}

// The blank check stops at a byte its scan met; the whole chip's read then names the lowest
// address not FF, and a byte that read otherwise the second time has unstable bits.
TEST_F(CliReportsTest, BlankNamesTheLowestByteNotFfAndABytesBitsThatChangedBetweenItsReads) {
  std::vector<std::uint8_t> data(k27C256Size, 0xFF);
  data[0x4000] = 0xE1;
  data[0x0100] = 0x12;
  SaveImage(files_, PathOf("data.bin"), ImageFormat::Raw, data);
  const struct {
    const char* what;
    std::vector<std::string> chip;
    std::string verdict;
    nlohmann::json firstNonBlank;
    nlohmann::json unstable;
  } cases[] = {
      {"data at two addresses",
       {"--image", PathOf("data.bin")},
       "not blank: first byte not FF at 0x0100 (0x12)\n",
       {{"address", 0x0100}, {"value", 0x12}},
       nullptr},
      {"a blank chip with an unstable bit",
       {"--flaky-byte", "0x2345:0x10"},
       "not blank, though the whole chip read FF after the blank check: unstable bits, which "
       "read --passes 5 shows\n",
       nullptr,
       1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--sim", "--chip", "27c256"};
    args.insert(args.end(), c.chip.begin(), c.chip.end());
    args.insert(args.end(), {"--json", "blank"});
    const ProcessEnd end = Run(args);
    // Both cases end not blank, so both exit with 1 whatever the cause.
    EXPECT_EQ(end.exitCode, 1) << c.what << "\n" << end.err;
    EXPECT_TRUE(end.err.ends_with(c.verdict)) << c.what << "\n" << end.err;
    const nlohmann::json json = ObjectOf(end);
    EXPECT_EQ(json["outcome"], "not_blank") << c.what;
    // In the flaky case the whole read saw only FF, so first_non_blank is null, and in the data
    // case there is no unstable count, so that field is null.
    EXPECT_EQ(json["first_non_blank"], c.firstNonBlank) << c.what;
    EXPECT_EQ(json["counts"]["unstable"], c.unstable) << c.what;
  }
}

TEST_F(CliReportsTest, TheAdviceAfterAWriteFitsItsCauseAndItsAlgorithm) {
  SaveImage(files_, PathOf("erased.bin"), ImageFormat::Raw,
            std::vector<std::uint8_t>(k27C256Size, 0xFF));
  SaveImage(files_, PathOf("fw.bin"), ImageFormat::Raw, Firmware());
  const struct {
    std::vector<std::string> args;
    const char* says;
    const char* never;
  } cases[] = {
      // The bit read 1 at the blank check and 0 at the verify: unstable, not unerased.
      {{"--flaky-byte", "0x10:0x02", "write", PathOf("erased.bin")},
       "so they are unstable",
       "ultraviolet"},
      // NORMAL already gave its long pulses: it is not offered again.
      {{"--dead-byte", "0x10", "--algorithm", "normal", "write", PathOf("fw.bin")},
       "NORMAL's long pulses did not program",
       "--algorithm normal"},
  };
  // The advice is on standard output: says must appear there and never must not.
  for (const auto& c : cases) {
    std::vector<std::string> args{"--sim", "--chip", "27c256"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessEnd end = Run(args);
    EXPECT_EQ(end.exitCode, 1) << end.err;
    EXPECT_NE(end.out.find(c.says), std::string::npos) << end.out;
    EXPECT_EQ(end.out.find(c.never), std::string::npos) << end.out;
  }
}

TEST_F(CliReportsTest, ReadIntoAPipeOrADeviceSaysWhatItIs) {
  const std::string fifo = PathOf("fifo");
  // With mode 0600 the owner can read and write the pipe, so the refusal must come from the file's
  // kind and not from a permission error.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {{fifo, "is a named pipe"}, {"/dev/full", "is a device"}};
  for (const auto& c : cases) {
    // A read into either target is refused with exit code 2, the same code as a usage error.
    const ProcessEnd end = Run({"--sim", "--chip", "27c256", "read", c.path});
    EXPECT_EQ(end.exitCode, 2) << end.err;
    EXPECT_NE(end.err.find("zelkor-cli: " + c.path + ": " + c.reason), std::string::npos)
        << end.err;
    EXPECT_EQ(end.err.find("ermission denied"), std::string::npos) << end.err;
  }
}

TEST_F(CliReportsTest, ASimulatedTroubleOutsideTheChipNamesItsAddress) {
  // 0x10000 lies beyond the 27C256's 32768 bytes, which end at 0x7FFF.
  const ProcessEnd end = Run({"--sim", "--weak-byte", "0x10000:1", "--chip", "27c256", "blank"});
  EXPECT_EQ(end.exitCode, 2);
  EXPECT_EQ(end.err.rfind("zelkor-cli: ", 0), 0u) << end.err;
  EXPECT_NE(end.err.find("the address 0x10000"), std::string::npos) << end.err;
  // The message must give the address as the user wrote it, without the word PULSES.
  EXPECT_EQ(end.err.find("PULSES"), std::string::npos) << end.err;
}

}  // namespace
}  // namespace zelkor::testing
