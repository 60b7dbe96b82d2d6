// zelkor-cli's commands on the simulated board, in this process: the image formats through the
// whole chain, the refusals and what is reported.
#include "app/cli/cli_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "app/cli/command_outcome.h"
#include "app/cli/json_report.h"
#include "app/cli/terminal_feedback.h"
#include "app/cli/text_report.h"
#include "board_fixture.h"
#include "failing_file_calls.h"
#include "image_files/image_formats.h"
#include "line_protocol/termination.h"
#include "support/recording_timing.h"

namespace zelkor::testing {
namespace {

using cli::CliRequest;
using cli::Command;

class CliCommandsTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    dir_ = std::filesystem::temp_directory_path() /
           ("zelkor-cli-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    BoardFixture::TearDown();
  }

  void Insert(Chip chip, std::vector<std::uint8_t> content = {}) {
    const auto type = Is27C512(chip) ? sim::EpromType::C27C512 : sim::EpromType::C27C256;
    Board().InsertChip(content.empty() ? std::make_unique<sim::Eprom>(type)
                                       : std::make_unique<sim::Eprom>(type, std::move(content)));
  }

  int Run(Command command, Chip chip, const std::string& file = {}, bool force = false,
          WriteAlgorithm algorithm = WriteAlgorithm::Rapid, bool patch = false) {
    CliRequest request;
    request.command = command;
    request.chip = chip;
    request.file = file;
    request.force = force;
    request.algorithm = algorithm;
    request.patch = patch;
    out_.str("");
    err_.str("");
    cli::TerminalFeedback feedback(err_, false);
    report_ = RunAndWrite({request, feedback, link_, timing_, files_, false});
    return cli::ExitCodeOf(report_.outcome);
  }

  // The command, with its report written as zelkor-cli writes it.
  cli::CommandReport RunAndWrite(const cli::CliRun& run) {
    cli::CommandReport report = cli::RunCommand(run);
    cli::WriteText(report, {out_, err_, "zelkor-cli"});
    cli::WriteVerdict(report, {out_, err_, "zelkor-cli"});
    return report;
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }

  static std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // A few stretches of data with gaps of 0xFF between them, as an assembler leaves them.
  static std::vector<std::uint8_t> Firmware(std::uint32_t size) {
    std::vector<std::uint8_t> bytes(size, 0xFF);
    for (std::uint32_t a = 0; a < 0x300; ++a) bytes[a] = static_cast<std::uint8_t>(a * 7 + 1);
    for (std::uint32_t a = size - 0x40; a < size; ++a) bytes[a] = static_cast<std::uint8_t>(a);
    return bytes;
  }

  RecordingTiming timing_;
  // The disk as it is, until a test makes one of its calls fail.
  FailingFileCalls files_;
  std::ostringstream out_;
  cli::CommandReport report_;  // the last command's, as Run made it
  std::ostringstream err_;
  std::filesystem::path dir_;
};

TEST_F(CliCommandsTest, HexAndSRecordImagesGoThroughTheChipAndReadBackAsBinary) {
  const std::pair<const char*, Chip> cases[] = {{"fw.hex", Chip::C27C512},
                                                {"fw.s19", Chip::C27C256}};
  for (const auto& [name, chip] : cases) {
    Attach(std::make_unique<sim::ProgrammerBoard>());
    Insert(chip);
    const auto firmware = Firmware(ChipSize(chip));
    // Saved as the image to program, then read back from the chip as a raw binary.
    SaveImage(files_, Path(name), ImageFormatOfPath(name), firmware);
    ASSERT_EQ(Run(Command::Write, chip, Path(name)), cli::kExitDone) << name << err_.str();
    const std::string writeReport = out_.str();
    ASSERT_EQ(Run(Command::Read, chip, Path("back.bin"), true), cli::kExitDone)
        << name << err_.str();
    EXPECT_EQ(FileBytes(Path("back.bin")), firmware) << name;
    EXPECT_EQ(out_.str(), writeReport) << "the same CRC-32 and sum after the write and the read";
    EXPECT_EQ(Run(Command::Verify, chip, Path(name)), cli::kExitDone) << name << err_.str();
  }
}

TEST_F(CliCommandsTest, ABadFileIsRefusedWithItsLineAndTheBoardIsNeverTouched) {
  const std::pair<const char*, const char*> cases[] = {
      {":020000000102FB\n:020002000304F1\n:00000001FF\n", "bad.hex, line 2: checksum mismatch"},
      {":020000000102FB\n:0200020003\n:00000001FF\n", "bad.hex, line 2: "},
      {":020000000102FB\n:020000040001F9\n:020000000102FB\n:00000001FF\n",
       "bad.hex, line 3: data at 0x10000..0x10001 lies beyond"},
  };
  Insert(Chip::C27C512);
  const std::vector<std::uint8_t> before = Board().Chip()->Content();
  for (const auto& [text, expected] : cases) {
    const std::string path = Write("bad.hex", text);
    for (const Command command : {Command::Write, Command::Verify}) {
      EXPECT_EQ(Run(command, Chip::C27C512, path), cli::kExitBadUsage);
      EXPECT_NE(err_.str().find(expected), std::string::npos) << err_.str();
    }
  }
  EXPECT_TRUE(Accesses().empty()) << "no port access at all";
  EXPECT_EQ(Board().Chip()->Content(), before);
}

// The board's counter meets the chip's bytes out of address order: A14 and A15 change within
// each of its steps, so 0xC000 comes before 0x0123. The verdict names the lowest.
TEST_F(CliCommandsTest, NotBlankNamesTheLowestAddressThatIsNotFF) {
  const struct {
    Chip chip;
    std::map<std::uint32_t, std::uint8_t> data;
    const char* verdict;
  } cases[] = {
      {Chip::C27C512, {{0xC000, 0x9A}, {0x0123, 0x5A}}, "first byte not FF at 0x0123 (0x5A)\n"},
      {Chip::C27C512, {{0xFFFF, 0xFE}}, "first byte not FF at 0xFFFF (0xFE)\n"},
      {Chip::C27C256,
       {{0x4000, 0x00}, {0x7FFF, 0x7F}, {0x0001, 0x01}},
       "first byte not FF at 0x0001 (0x01)\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> content(ChipSize(c.chip), 0xFF);
    for (const auto& [address, value] : c.data) content[address] = value;
    Insert(c.chip, content);
    EXPECT_EQ(Run(Command::Blank, c.chip), cli::kExitDiffers);
    EXPECT_TRUE(err_.str().ends_with(std::string("\nnot blank: ") + c.verdict)) << err_.str();
  }
}

TEST_F(CliCommandsTest, AChipThatIsNotBlankIsRefusedByNameAndWrittenOnlyWithForce) {
  std::vector<std::uint8_t> content(65536, 0xFF);
  content[0x0123] = 0x5A;
  Insert(Chip::C27C512, content);
  SaveImage(files_, Path("fw.hex"), ImageFormat::IntelHex, Firmware(65536));
  EXPECT_EQ(Run(Command::Write, Chip::C27C512, Path("fw.hex")), cli::kExitDiffers);
  EXPECT_NE(err_.str().find("write over it? -- no\n"), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("its blank check stopped at 0x0123, which reads 0x5A"),
            std::string::npos)
      << err_.str();
  EXPECT_EQ(Board().Chip()->Content(), content) << "nothing programmed";
  EXPECT_EQ(Run(Command::Blank, Chip::C27C512), cli::kExitDiffers);
  EXPECT_TRUE(out_.str().empty()) << out_.str();
  EXPECT_TRUE(err_.str().ends_with("\nnot blank: first byte not FF at 0x0123 (0x5A)\n"))
      << err_.str();

  // 0x5A cannot become the image's 0xF6: programming only clears bits. --force reads the
  // chip first and refuses before any pulse.
  EXPECT_EQ(Run(Command::Write, Chip::C27C512, Path("fw.hex"), true), cli::kExitDiffers);
  EXPECT_NE(err_.str().find("needs erasure for this image: 1 address needs a bit at 0 set back"),
            std::string::npos)
      << err_.str();
  EXPECT_NE(err_.str().find("  0x0123: reads 0x5A, image 0xF6, not erased 0xA4\n"),
            std::string::npos)
      << err_.str();
  EXPECT_EQ(Board().Chip()->Content(), content) << "nothing programmed";

  // An image that only clears further bits, 0x5A to 0x12 among them, is written over it.
  std::vector<std::uint8_t> patch = Firmware(65536);
  patch[0x0123] = 0x12;
  SaveImage(files_, Path("patch.hex"), ImageFormat::IntelHex, patch);
  EXPECT_EQ(Run(Command::Write, Chip::C27C512, Path("patch.hex"), true), cli::kExitDone)
      << err_.str();
  EXPECT_NE(err_.str().find("write over it? -- yes (--force)\n"), std::string::npos) << err_.str();
  EXPECT_EQ(Board().Chip()->Content(), patch);
}

// --force reads the chip whole before it writes, and that read is the write's blank check: at
// 5 V the chip is read before the first pulse as a read alone reads it, and not scanned again.
// A chip with data that the image only clears further is written over; a board that fails the
// read's checks gets no pulse.
TEST_F(CliCommandsTest, ForceReadsTheChipOnceBeforeItsFirstPulse) {
  const std::vector<std::uint8_t> image = Firmware(65536);
  SaveImage(files_, Path("fw.bin"), ImageFormat::Raw, image);
  // An earlier write of the image's last bytes, which the counter meets last: a blank check
  // reads nearly the whole chip before it meets them.
  std::vector<std::uint8_t> earlier(65536, 0xFF);
  for (std::uint32_t a = 0xFFC0; a < 0x10000; ++a) earlier[a] = image[a];
  // A scan reads each byte's status twice; the counter's synchronisation a few more.
  constexpr long kNotAScan = 64;
  const auto reads = [](const std::vector<sim::ChipEvent>& events, std::size_t from,
                        std::size_t to) {
    return std::count_if(events.begin() + static_cast<long>(from),
                         events.begin() + static_cast<long>(to), [](const sim::ChipEvent& e) {
                           return e.kind == sim::ChipEvent::Kind::Read && e.vcc == 5.0;
                         });
  };
  const std::vector<std::uint8_t>* contents[] = {&earlier, nullptr};
  for (const std::vector<std::uint8_t>* content : contents) {
    SCOPED_TRACE(content ? "not blank" : "blank");
    Attach(std::make_unique<sim::ProgrammerBoard>());
    Insert(Chip::C27C512, content ? *content : std::vector<std::uint8_t>{});
    ASSERT_EQ(Run(Command::Read, Chip::C27C512, Path("chip.bin"), true), cli::kExitDone);
    const std::size_t readEnd = Board().Chip()->Events().size();
    const long oneRead = reads(Board().Chip()->Events(), 0, readEnd);
    ASSERT_EQ(Run(Command::Write, Chip::C27C512, Path("fw.bin"), true), cli::kExitDone)
        << err_.str();
    const auto& events = Board().Chip()->Events();
    const auto firstPulse =
        std::find_if(events.begin() + static_cast<long>(readEnd), events.end(),
                     [](const sim::ChipEvent& e) { return e.kind == sim::ChipEvent::Kind::Pulse; });
    ASSERT_NE(firstPulse, events.end());
    const long beforePulse =
        reads(events, readEnd, static_cast<std::size_t>(firstPulse - events.begin()));
    EXPECT_GE(beforePulse, oneRead);
    EXPECT_LT(beforePulse - oneRead, kNotAScan)
        << "read " << beforePulse << ", a read alone " << oneRead;
    EXPECT_EQ(Board().Chip()->Content(), image);
  }
  // Nothing answers; the counter never comes round; it comes round early.
  sim::BoardFaults stuck, short_;
  stuck.counter = sim::CounterFault::FeedbackStuck;
  short_.counter = sim::CounterFault::ShortCycle;
  const sim::BoardFaults* boards[] = {nullptr, &stuck, &short_};
  for (const sim::BoardFaults* faults : boards) {
    SCOPED_TRACE(faults == nullptr ? "no board" : faults == &stuck ? "stuck" : "short cycle");
    Attach(faults ? std::make_unique<sim::ProgrammerBoard>(kFirstPortBase, 0, *faults) : nullptr);
    if (faults) Insert(Chip::C27C512, earlier);
    EXPECT_EQ(Run(Command::Write, Chip::C27C512, Path("fw.bin"), true), cli::kExitBoardFault)
        << err_.str();
    if (faults) {
      EXPECT_TRUE(Board().Chip()->Pulses().empty());
      EXPECT_EQ(Board().Chip()->Content(), earlier);
    }
  }
}

// --patch over a chip that holds an earlier write: only the bytes where the image differs get
// pulses, every byte is verified, and an image that needs erasure is refused as with --force.
TEST_F(CliCommandsTest, APatchPulsesOnlyTheBytesThatDiffer) {
  const std::vector<std::uint8_t> earlier = Firmware(65536);
  std::vector<std::uint8_t> changed = earlier, erasure = earlier;
  changed[0x0123] &= 0x0F;  // only clears bits
  ASSERT_NE(changed[0x0123], earlier[0x0123]);
  erasure[0x0123] |= 0x01;  // needs a bit at 0 back at 1
  ASSERT_NE(erasure[0x0123], earlier[0x0123]);
  SaveImage(files_, Path("changed.bin"), ImageFormat::Raw, changed);
  SaveImage(files_, Path("erasure.bin"), ImageFormat::Raw, erasure);
  SaveImage(files_, Path("same.bin"), ImageFormat::Raw, earlier);
  struct Case {
    const char* file;
    WriteAlgorithm algorithm;
    int exitCode;
    int patched;              // -1: none reported
    std::vector<int> pulses;  // normal, rapid_phase1, rapid_phase2
    const std::vector<std::uint8_t>* after;
    const char* line;
  };
  const Case cases[] = {
      {"changed.bin",
       WriteAlgorithm::Rapid,
       cli::kExitDone,
       1,
       {0, 1, 0},
       &changed,
       "--patch: 1 byte programmed; the others held the image already\n"},
      {"changed.bin",
       WriteAlgorithm::Normal,
       cli::kExitDone,
       1,
       {1, 0, 0},
       &changed,
       "--patch: 1 byte programmed; the others held the image already\n"},
      {"same.bin",
       WriteAlgorithm::Rapid,
       cli::kExitDone,
       0,
       {0, 0, 0},
       &earlier,
       "--patch: 0 bytes programmed; the others held the image already\n"},
      {"erasure.bin",
       WriteAlgorithm::Rapid,
       cli::kExitDiffers,
       -1,
       {},
       &earlier,
       "  0x0123: reads 0x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.file << " " << static_cast<int>(c.algorithm));
    Attach(std::make_unique<sim::ProgrammerBoard>());
    Insert(Chip::C27C512, earlier);
    EXPECT_EQ(Run(Command::Write, Chip::C27C512, Path(c.file), false, c.algorithm, true),
              c.exitCode)
        << err_.str();
    EXPECT_EQ(Board().Chip()->Content(), *c.after);
    EXPECT_NE((out_.str() + err_.str()).find(c.line), std::string::npos)
        << out_.str() << err_.str();
    const nlohmann::ordered_json json = cli::ToJson(report_);
    if (c.patched < 0) {
      EXPECT_TRUE(json["counts"]["patched"].is_null());
      EXPECT_TRUE(Board().Chip()->Pulses().empty());
      EXPECT_EQ(json["counts"]["need_erasure"], 1);
      continue;
    }
    EXPECT_EQ(json["counts"]["patched"], c.patched);
    const std::vector<int> pulses{json["pulses"]["normal"], json["pulses"]["rapid_phase1"],
                                  json["pulses"]["rapid_phase2"]};
    EXPECT_EQ(pulses, c.pulses);
    // The verify pass reads every byte at 5 V after the last pulse: two status reads a byte.
    const auto& events = Board().Chip()->Events();
    const auto lastPulse =
        std::find_if(events.rbegin(), events.rend(),
                     [](const sim::ChipEvent& e) { return e.kind == sim::ChipEvent::Kind::Pulse; });
    const auto verifyReads = std::count_if(lastPulse.base(), events.end(), [](const auto& e) {
      return e.kind == sim::ChipEvent::Kind::Read && e.vcc == 5.0;
    });
    EXPECT_GE(verifyReads, 2 * 65536);
  }
  // A stopped patch advises nothing that would patch again.
  Attach(std::make_unique<sim::ProgrammerBoard>());
  Insert(Chip::C27C512, earlier);
  RequestTermination();
  EXPECT_EQ(
      Run(Command::Write, Chip::C27C512, Path("changed.bin"), false, WriteAlgorithm::Rapid, true),
      cli::kExitInterrupted);
  ClearTerminationRequest();
  EXPECT_EQ((out_.str() + err_.str()).find("--patch"), std::string::npos) << err_.str();
}

TEST_F(CliCommandsTest, DifferencesAreCountedAndTheFirstSixteenListed) {
  Insert(Chip::C27C256);
  SaveImage(files_, Path("fw.bin"), ImageFormat::Raw, Firmware(32768));
  // 20 bytes that never program: NORMAL only counts them in its verify pass.
  for (std::uint32_t a = 0x100; a < 0x100 + 20; ++a) Board().Chip()->SetDeadByte(a, 0xFF);
  EXPECT_EQ(Run(Command::Write, Chip::C27C256, Path("fw.bin"), false, WriteAlgorithm::Normal),
            cli::kExitDiffers);
  const std::string report = out_.str();
  EXPECT_NE(report.find("20 bytes differ; the first 16:\n"
                        "  0x0100: expected 0x01, read 0xFF, not programmed 0xFE\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("\nMostly not programmed ("), std::string::npos) << report;
  EXPECT_NE(report.find("  0x010F: expected 0x"), std::string::npos);
  EXPECT_EQ(report.find("0x0110:"), std::string::npos);
  // The checksums are the chip's, with the bytes that stayed FF.
  ASSERT_EQ(Run(Command::Verify, Chip::C27C256, Path("fw.bin")), cli::kExitDiffers);
  EXPECT_EQ(out_.str().substr(0, report.find("20 bytes")),
            report.substr(0, report.find("20 bytes")));
  EXPECT_NE(out_.str().find("20 bytes differ"), std::string::npos);
}

TEST_F(CliCommandsTest, NoBoardOrAFaultyBoardIsExitCodeThree) {
  SaveImage(files_, Path("fw.hex"), ImageFormat::IntelHex, Firmware(65536));
  for (const bool force : {false, true}) {
    Attach(nullptr);
    EXPECT_EQ(Run(Command::Write, Chip::C27C512, Path("fw.hex"), force), cli::kExitBoardFault);
    EXPECT_NE(err_.str().find("no programmer board answered\n"), std::string::npos);
  }
  for (const Command command : {Command::Detect, Command::Blank, Command::Read}) {
    Attach(nullptr);
    EXPECT_EQ(Run(command, Chip::C27C512, Path("out.bin")), cli::kExitBoardFault);
  }
  EXPECT_FALSE(std::filesystem::exists(Path("out.bin"))) << "a failed read writes no file";
}

TEST_F(CliCommandsTest, DetectNamesThePortAndTheKernelsDeviceForIt) {
  CliRequest request;
  request.command = Command::Detect;
  cli::TerminalFeedback feedback(err_, false);
  std::vector<std::uint16_t> asked;
  cli::CliRun run{request, feedback, link_, timing_, files_, false};
  run.portDevice = [&asked](std::uint16_t base) -> std::optional<std::string> {
    asked.push_back(base);
    return "/dev/parport0";
  };
  const cli::CommandReport report = RunAndWrite(run);
  EXPECT_EQ(report.outcome, cli::CommandOutcome::Done) << err_.str();
  EXPECT_EQ(asked, std::vector<std::uint16_t>{0x378}) << "asked for the port that answered";
  EXPECT_EQ(out_.str(), "0x378: not opened, board answered\n") << "a link that opens no port";
  EXPECT_TRUE(err_.str().ends_with("board found at 0x378 through /dev/parport0\n")) << err_.str();
  const nlohmann::ordered_json json = cli::ToJson(report);
  EXPECT_EQ(json["board"]["port"], 0x378);
  EXPECT_EQ(json["board"]["device"], "/dev/parport0");
}

TEST_F(CliCommandsTest, AnInterruptedCommandLeavesTheBoardInItsSafeState) {
  SaveImage(files_, Path("fw.hex"), ImageFormat::IntelHex, Firmware(65536));
  for (const Command command : {Command::Blank, Command::Read, Command::Write}) {
    Attach(std::make_unique<sim::ProgrammerBoard>());
    Insert(Chip::C27C512);
    RequestTermination();
    EXPECT_EQ(Run(command, Chip::C27C512, Path(command == Command::Read ? "out.bin" : "fw.hex")),
              cli::kExitInterrupted);
    ClearTerminationRequest();
    EXPECT_NE(err_.str().find("interrupted"), std::string::npos);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(Board().SupplyVoltage(), sim::Supply::Off);
    EXPECT_EQ(Board().ProgrammingVoltage(), sim::Programming::Off);
    EXPECT_EQ(Board().Latch().Outputs(), 0) << "the safe state's latch load";
    EXPECT_TRUE(Board().Chip()->Pulses().empty());
  }
  EXPECT_FALSE(std::filesystem::exists(Path("out.bin")));
}

// The read's file goes through the calls the run was given: a disk that fails under it makes
// a bad file, and the file that was there stays as it was. The reason is the system's where a
// call failed, on the terminal and in the JSON object alike.
TEST_F(CliCommandsTest, AReadWhoseFileCannotBeWrittenIsABadFileAndKeepsTheOldOne) {
  const struct {
    const char* what;
    bool existing;
    Call call;
    int occurrence;
    int err;
    const char* reason;
  } cases[] = {
      {"disk full midway", true, Call::Write, 3, ENOSPC, "no space left on device"},
      {"nothing written", true, Call::Write, 2, 0, "Disk full"},
      {"failing disk at the sync", true, Call::Fsync, 1, EIO, "input/output error"},
      {"rename across file systems", true, Call::Rename, 1, EXDEV, "invalid cross-device link"},
      {"too many links", true, Call::Rename, 1, EMLINK, "too many links"},
      {"new file, rename", false, Call::Rename, 1, EIO, "input/output error"},
  };
  const std::vector<std::uint8_t> old(1000, 0x5A);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    if (c.existing) SaveImage(files_, Path("out.bin"), ImageFormat::Raw, old);
    Attach(std::make_unique<sim::ProgrammerBoard>());
    Insert(Chip::C27C512, Firmware(65536));
    files_ = FailingFileCalls(c.call, c.occurrence, c.err);

    EXPECT_EQ(Run(Command::Read, Chip::C27C512, Path("out.bin"), c.existing), cli::kExitBadUsage);

    EXPECT_NE(err_.str().find("zelkor-cli: " + Path("out.bin") + ": " + c.reason + "\n"),
              std::string::npos)
        << err_.str();
    const nlohmann::json message = cli::ToJson(report_)["message"];
    EXPECT_EQ(message["kind"], "file_not_saved");
    if (c.err != 0) {
      EXPECT_EQ(message["fields"]["errno"], c.err) << message;
      EXPECT_EQ(message["fields"]["reason"], c.reason);
    } else {
      EXPECT_FALSE(message["fields"].contains("errno")) << message;
    }
    if (c.existing) {
      EXPECT_EQ(FileBytes(Path("out.bin")), old);
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
    } else {
      EXPECT_TRUE(std::filesystem::is_empty(dir_));
    }
    files_ = FailingFileCalls();
  }
}

TEST_F(CliCommandsTest, ChecksumOfAFileTakesTheChipFromARawFilesSize) {
  SaveImage(files_, Path("blank256.bin"), ImageFormat::Raw, std::vector<std::uint8_t>(32768, 0xFF));
  CliRequest request;
  request.command = Command::Checksum;
  request.file = Path("blank256.bin");
  cli::TerminalFeedback feedback(err_, false);
  EXPECT_EQ(RunAndWrite({request, feedback, link_, timing_, files_, false}).outcome,
            cli::CommandOutcome::Done);
  EXPECT_EQ(out_.str(), "CRC-32: 0x1B43EABD\nSum: 0x8000\n");
  EXPECT_TRUE(Accesses().empty());
}

}  // namespace
}  // namespace zelkor::testing
