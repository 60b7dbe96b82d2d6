// The simulated board's command line and the board it assembles.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "failing_file_calls.h"
#include "sim/board_assembly.h"
#include "sim/sim_command_line.h"
#include "sim/state_file.h"

namespace zelkor::sim {
namespace {

// Result of one parse. Options holds the defaults from AddSimOptions plus whatever was read before
// an error stopped the parse.
struct ParsedOptions {
  SimOptions options;
  std::string error;  // empty when the command line is good
  std::string out;    // what --help answers
};

// zelkor-sim's command line as the program reads it, without the program name.
ParsedOptions ParseSimOptions(const std::vector<std::string>& args) {
  // The options object is a field of the result, so the references AddSimOptions binds to it stay
  // valid for the whole parse.
  ParsedOptions parsed;
  CLI::App app{"zelkor-sim"};
  AddSimOptions(app, parsed.options);
  // CLI11's parse of a string vector takes the arguments last-first and pops them from the back,
  // so the test's natural order is reversed here.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    std::ostringstream out, err;
    // CLI11 gives --help an exit code of 0 and writes the help text to out, so a help request
    // leaves error empty and fills out; any real parse error gives a non-zero code and keeps its
    // message.
    if (app.exit(error, out, err) != 0) parsed.error = error.what();
    parsed.out = out.str();
  }
  return parsed;
}

// With no arguments the board holds a 27C512 whose every byte reads 0xFF, as an erased chip does.
TEST(SimOptions, DefaultsToABlank27C512At0x378) {
  FileCalls files;
  const ParsedOptions parsed = ParseSimOptions({});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.chip, EpromType::C27C512);
  EXPECT_EQ(parsed.options.base, 0x378);
  EXPECT_FALSE(parsed.options.faults.absent);
  AssembledBoard assembled = AssembleBoard(parsed.options, files);
  ASSERT_NE(assembled.board, nullptr);
  ASSERT_NE(assembled.board->Chip(), nullptr);
  // 65536 bytes is the 27C512's full 64 KiB, so the default chip is the large one.
  EXPECT_EQ(assembled.board->Chip()->Size(), 65536u);
  EXPECT_EQ(assembled.board->Chip()->Content()[0x1234], 0xFF);
}

// Each option is given once as "--name value" and once as "--name=value" where possible, and the
// --fault values mix both forms.
TEST(SimOptions, ReadsEveryOptionInBothSpellings) {
  const ParsedOptions parsed =
      ParseSimOptions({"--chip", "27c256", "--base=0x278", "--image", "a.bin", "--state=s.bin",
                       "--trace", "t.txt", "--fault", "counter-short-cycle", "--fault",
                       "latch-q5-stuck1", "--fault=readback-y3-stuck0", "--no-board"});
  ASSERT_EQ(parsed.error, "");
  const SimOptions& o = parsed.options;
  EXPECT_EQ(o.chip, EpromType::C27C256);
  EXPECT_EQ(o.base, 0x278);
  // Base addresses are read as hex with either letter case or as decimal: "56320" and "0xDC00"
  // give the same port, and 0xFFFD is the highest one accepted.
  for (const auto& [text, base] : {std::pair<const char*, std::uint16_t>{"0xdc00", 0xDC00},
                                   {"0x3bc", 0x3BC},
                                   {"0xFFFD", 0xFFFD},
                                   {"56320", 0xDC00}}) {
    EXPECT_EQ(ParseSimOptions({"--base", text}).options.base, base) << text;
  }
  EXPECT_EQ(o.imagePath, "a.bin");
  EXPECT_EQ(o.statePath, "s.bin");
  EXPECT_EQ(o.tracePath, "t.txt");
  EXPECT_EQ(o.faults.counter, CounterFault::ShortCycle);
  // latch-qN-stuck1 sets bit N of latchStuckHigh, so q5 gives 0x20. readback-y3-stuck0 sets bit 3
  // of readbackStuckLow, giving 0x08.
  EXPECT_EQ(o.faults.latchStuckHigh, 1u << 5);
  EXPECT_EQ(o.faults.latchStuckLow, 0u);
  EXPECT_EQ(o.faults.readbackStuckLow, 1u << 3);
  EXPECT_EQ(o.faults.readbackStuckHigh, 0u);
  // --no-board is stored as faults.absent.
  EXPECT_TRUE(o.faults.absent);
  EXPECT_EQ(ParseSimOptions({"--chip", "none"}).options.chip, std::nullopt);
  EXPECT_EQ(ParseSimOptions({"--fault", "counter-stuck"}).options.faults.counter,
            CounterFault::FeedbackStuck);
  // Chip names are matched case-insensitively, and a repeated --chip replaces the earlier one.
  EXPECT_EQ(ParseSimOptions({"--chip", "27C256", "--chip", "NONE"}).options.chip, std::nullopt)
      << "any spelling, the last one counts";
  const ParsedOptions help = ParseSimOptions({"--help"});
  EXPECT_EQ(help.error, "");
  EXPECT_NE(help.out.find("--chip"), std::string::npos);
}

TEST(SimOptions, RefusesABadCommandLineWithAMessage) {
  // Each reason is matched as a substring of the error, so it can be a full message or just the
  // word that must appear in it.
  const std::pair<std::vector<std::string>, const char*> bad[] = {
      {{"--chip", "27c128"}, "27c128"},
      {{"--chip"}, "--chip"},
      {{"--base", "0xFFFE"}, "not a port address from 0x1 to 0xFFFD: 0xFFFE"},
      {{"--base", "0"}, "not a port address"},
      {{"--base", "card"}, "not a port address"},
      {{"--fault", "latch-q8-stuck0"}, "unknown fault \"latch-q8-stuck0\""},
      {{"--fault", "readback-y4-stuck1"}, "unknown fault"},
      {{"--fault", "counter"}, "unknown fault"},
      {{"--frobnicate"}, "--frobnicate"},
      {{"extra"}, "extra"},
      {{"--fault", "counter-stuck", "latch-ff-sag"}, "latch-ff-sag"},  // one name to each --fault
      {{"--weak-byte", "0x100"}, "--weak-byte takes ADDR:PULSES"},
      // Each refusal names the part of the value that is wrong.
      {{"--weak-byte", "0x100:0"}, "--weak-byte: PULSES is 1..1000, not \"0\""},
      {{"--weak-byte", "0x10000:1"}, "--weak-byte: the address 0x10000 lies beyond"},
      {{"--weak-byte", "0x100:1001"}, "PULSES is 1..1000"},
      {{"--flaky-byte", "0x10000:1"}, "--flaky-byte: the address 0x10000"},
      {{"--dead-byte", "0x100:0x100"}, "--dead-byte: BITS is 0x01..0xFF, not \"0x100\""},
      {{"--weak-byte", "0x100:012x"}, "--weak-byte: PULSES"},
      {{"--dead-byte", "12ab"}, "--dead-byte takes ADDR or ADDR:BITS"},
      {{"--fault", "latch-q2-stuck0", "--fault", "latch-q2-stuck1"}, "contradicts"},
      {{"--fault", "counter-stuck", "--fault", "counter-short-cycle"}, "cannot both be given"},
  };
  for (const auto& [args, reason] : bad) {
    // The trace names a case by its first one or two arguments, enough to tell the cases apart.
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const std::string error = ParseSimOptions(args).error;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
}

// Options that are each good but disagree with the socket: refused before any file is read.
TEST(SimOptions, RefusesABoardTheOptionsContradict) {
  // Every case below parses without error, and AssembleBoard refuses it because the options
  // disagree with the chip in the socket.
  FileCalls files;
  const std::pair<std::vector<std::string>, const char*> bad[] = {
      {{"--chip", "none", "--image", "a.bin"}, "--image needs a chip in the socket"},
      {{"--chip", "none", "--dead-byte", "5"},
       "--weak-byte, --dead-byte and --flaky-byte need a chip in the socket"},
      {{"--chip", "27c256", "--weak-byte", "0x8000:3"}, "--weak-byte address beyond the 27C256"},
      {{"--chip", "27c256", "--dead-byte", "0x8000"}, "--dead-byte address beyond the 27C256"},
  };
  for (const auto& [args, reason] : bad) {
    // Every case here has at least four arguments, so args[2] and args[3] always exist.
    SCOPED_TRACE(args[2] + " " + args[3]);
    const ParsedOptions parsed = ParseSimOptions(args);
    ASSERT_EQ(parsed.error, "");
    const AssembledBoard assembled = AssembleBoard(parsed.options, files);
    EXPECT_EQ(assembled.board, nullptr);
    EXPECT_EQ(assembled.error, reason);
  }
  // The default 27C512 spans 0x0000 to 0xFFFF, so 0xFFFF is in range and the board is built.
  EXPECT_NE(AssembleBoard(ParseSimOptions({"--weak-byte", "0xFFFF:2"}).options, files).board,
            nullptr)
      << "the 27C512's last byte is in the socket";
}

// q3-stuck1 is given twice, and the duplicate is accepted without error. The stuck-high mask
// becomes 0x01 | 0x08 = 0x09 and the stuck-low mask 0x40.
TEST(SimOptions, RepeatedFaultsOfOneKindAllApply) {
  FileCalls files;
  const ParsedOptions parsed =
      ParseSimOptions({"--fault", "latch-q0-stuck1", "--fault", "latch-q3-stuck1", "--fault",
                       "latch-q6-stuck0", "--fault", "readback-y1-stuck1", "--fault",
                       "readback-y2-stuck1", "--fault", "latch-q3-stuck1"});
  ASSERT_EQ(parsed.error, "");
  // The readback faults are only checked here to build without error. Their effect on reads is not
  // looked at.
  AssembledBoard assembled = AssembleBoard(parsed.options, files);
  ASSERT_NE(assembled.board, nullptr) << assembled.error;
  ProgrammerBoard& board = *assembled.board;
  // The latch holds 00 at power-on: only the stuck-high pins show.
  EXPECT_EQ(board.Latch().Outputs(), 0x09);
  // Loaded with FF through the serial line, the stuck-low pin shows as well.
  board.Out(0x37A, 0x00);  // serial line high (the board inverts C3)
  // Nine clock pulses on C2 (bit 0x04), matching a latch load of eight data bits plus one more
  // pulse. With the serial line held at 1, all eight latch bits are shifted to 1.
  for (int clock = 0; clock < 9; ++clock) {
    board.Out(0x37A, 0x04);
    board.Out(0x37A, 0x00);
  }
  // 0xFF with q6 forced low gives 0xBF. The stuck-high bits q0 and q3 are already 1, so they
  // change nothing.
  EXPECT_EQ(board.Latch().Outputs(), 0xBF);
}

TEST(SimOptions, WeakAndDeadBytesReachTheChip) {
  FileCalls files;
  // "17" is decimal and the hex forms can be mixed freely. A dead byte given without BITS gets the
  // mask 0xFF.
  const ParsedOptions parsed = ParseSimOptions({"--weak-byte", "0x10:3", "--weak-byte=17:2",
                                                "--dead-byte", "0x20", "--dead-byte=0x21:0x81"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.everyChip.weakBytes,
            (std::map<std::uint32_t, unsigned>{{0x10, 3}, {17, 2}}));
  EXPECT_EQ(parsed.options.everyChip.deadBytes,
            (std::map<std::uint32_t, std::uint8_t>{{0x20, 0xFF}, {0x21, 0x81}}));
  AssembledBoard assembled = AssembleBoard(parsed.options, files);
  ASSERT_NE(assembled.board, nullptr);
  Eprom& chip = *assembled.board->Chip();
  // Drive the chip's pins directly: 6 V, 12.75 V on pin 22, a pulse of 20 units on /CE.
  const auto pulse = [&](std::uint16_t address, std::uint8_t bus) {
    // The pin lines start with /CE high. The three Update calls at times 0, 100 and 120 lower /CE
    // for 120 - 100 = 20 units, making one programming pulse.
    SocketLines lines{address, 0, kProgrammingVolts, true, 6.0};
    chip.Update(lines, bus, 0);
    lines.ceHigh = false;
    chip.Update(lines, bus, 100);
    lines.ceHigh = true;
    chip.Update(lines, bus, 120);
  };
  for (int i = 0; i < 2; ++i) pulse(0x10, 0x00);
  // A weak byte keeps its old value until it has taken the number of pulses given with
  // --weak-byte; 0x10 was given 3.
  EXPECT_EQ(chip.Content()[0x10], 0xFF) << "two of the three pulses it needs";
  pulse(0x10, 0x00);
  EXPECT_EQ(chip.Content()[0x10], 0x00);
  pulse(0x20, 0x00);
  pulse(0x21, 0x00);
  // The bits set in a dead byte's mask stay at 1 whatever is programmed. Mask 0xFF keeps 0xFF, and
  // mask 0x81 turns a written 0x00 into 0x81.
  EXPECT_EQ(chip.Content()[0x20], 0xFF);
  EXPECT_EQ(chip.Content()[0x21], 0x81);
  pulse(0x22, 0x5A);
  EXPECT_EQ(chip.Content()[0x22], 0x5A) << "a typical byte takes one pulse";
  EXPECT_TRUE(chip.Events().empty()) << "a simulated session keeps no record";
}

TEST(SimOptions, HelpNamesEveryOptionAndFault) {
  // The help text must name every option and every fault form, including the templated latch and
  // readback names.
  const std::string help = ParseSimOptions({"--help"}).out;
  for (const char* word :
       {"--chip", "--image", "--state", "--trace", "--fault", "--no-board", "--base", "--help",
        "--weak-byte", "--dead-byte", "counter-stuck", "counter-short-cycle", "latch-q<N>-stuck0",
        "latch-q<N>-stuck1", "readback-y<N>-stuck0", "readback-y<N>-stuck1"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

// Each test gets its own temporary directory, and TearDown removes it with everything written
// there.
class SimFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random seed and the test name together keep the directories of different tests and
    // different runs apart.
    dir_ =
        std::filesystem::temp_directory_path() /
        ("sim_options_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, std::size_t size, std::uint8_t fill) {
    const auto path = dir_ / name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path, std::ios::binary) << std::string(size, static_cast<char>(fill));
    return path.string();
  }

  std::filesystem::path dir_;
  FileCalls files_;
};

// options.chip is left at its default, the 27C512, so a 65536-byte image fits it exactly.
TEST_F(SimFiles, AnImageOfTheChipsSizeIsItsContentAndAWrongSizeIsRefused) {
  SimOptions options;
  options.imagePath = Write("image512.bin", 65536, 0x5A);
  AssembledBoard good = AssembleBoard(options, files_);
  ASSERT_NE(good.board, nullptr) << good.error;
  EXPECT_EQ(good.board->Chip()->Content()[0xFFFF], 0x5A);

  struct Case {
    EpromType chip;
    std::size_t size;
  };
  // Three wrong sizes: half the 27C512, double the 27C256, and an empty file. Each refusal must
  // name the file.
  for (const Case& c : {Case{EpromType::C27C512, 32768}, Case{EpromType::C27C256, 65536},
                        Case{EpromType::C27C256, 0}}) {
    SCOPED_TRACE(c.size);
    options.chip = c.chip;
    options.imagePath = Write("wrong.bin", c.size, 0x00);
    AssembledBoard refused = AssembleBoard(options, files_);
    EXPECT_EQ(refused.board, nullptr);
    EXPECT_NE(refused.error.find("wrong.bin"), std::string::npos) << refused.error;
  }
  // A missing image also stops the assembly.
  options.imagePath = (dir_ / "missing.bin").string();
  EXPECT_EQ(AssembleBoard(options, files_).board, nullptr);
}

TEST_F(SimFiles, TheStateCarriesAProgrammedChipIntoTheNextRun) {
  SimOptions options;
  options.chip = EpromType::C27C256;
  options.statePath = (dir_ / "chip.state").string();
  options.imagePath = Write("image256.bin", 32768, 0x11);

  // The state path does not exist yet, so the content is taken from the image.
  AssembledBoard first = AssembleBoard(options, files_);  // no state yet: the image
  ASSERT_NE(first.board, nullptr) << first.error;
  EXPECT_EQ(first.board->Chip()->Content()[0], 0x11);
  // Made at once with the starting content, and held for the run.
  EXPECT_EQ(std::filesystem::file_size(options.statePath), 32768u);
  // This process already holds the state's lock through first, so a second assembly on the same
  // path is refused. The message names the holder's program and process id.
  EXPECT_EQ(AssembleBoard(options, files_).error, "state file \"" + options.statePath +
                                                      "\" is in use by zelkor_tests (process " +
                                                      std::to_string(::getpid()) + ")");
  first.board->Chip()->Content()[0x7FFF] = 0x42;  // what a write would have left
  // An empty string from SaveChipState means the save succeeded.
  ASSERT_EQ(SaveChipState(files_, *first.board, options.statePath), "");
  // Resetting stateLock gives up the lock, which the next AssembleBoard needs.
  first.stateLock.reset();  // the run ends

  // The image still holds 0x11, but the saved state's 0x42 at 0x7FFF is what gets loaded.
  AssembledBoard second = AssembleBoard(options, files_);  // the state wins over the image
  ASSERT_NE(second.board, nullptr) << second.error;
  EXPECT_EQ(second.board->Chip()->Content()[0x7FFF], 0x42);
  EXPECT_EQ(std::filesystem::file_size(options.statePath), 32768u);
  // Counting the directory's entries checks that saving left no extra file beside the state.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++files;
  EXPECT_EQ(files, 2u) << "the image and the state, nothing left behind";
}

TEST_F(SimFiles, AStateThatCannotBeWrittenIsRefusedBeforeTheRun) {
  SimOptions options;
  // The missing directory must be refused at assembly, before any run could end in a state it
  // cannot save.
  options.statePath = (dir_ / "no-such-dir" / "chip.state").string();
  AssembledBoard assembled = AssembleBoard(options, files_);
  EXPECT_EQ(assembled.board, nullptr);
  EXPECT_EQ(assembled.error,
            "the directory of the state file \"" + options.statePath + "\" does not exist");
}

TEST_F(SimFiles, AStateThatCannotBeReplacedAtTheEndIsReportedUnderItsOwnName) {
  const struct {
    const char* becomes;
    void (*make)(const std::string& path);
    const char* reason;
  } cases[] = {
      {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); },
       "is a directory"},
      {"a named pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "is a named pipe, and an image is saved only into a plain file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.becomes);
    SimOptions options;
    options.statePath = (dir_ / "chip.state").string();
    AssembledBoard assembled = AssembleBoard(options, files_);
    ASSERT_NE(assembled.board, nullptr) << assembled.error;
    // The state's place has become something else meanwhile.
    std::filesystem::remove(options.statePath);
    c.make(options.statePath);
    EXPECT_EQ(SaveChipState(files_, *assembled.board, options.statePath),
              "cannot write the state file \"" + options.statePath + "\": " + c.reason);
    // The save must not replace the directory or the pipe with a plain file.
    EXPECT_FALSE(std::filesystem::is_regular_file(options.statePath)) << "left as it is";
    // The lock is released before the file is removed, and the next case reuses the same path.
    assembled.stateLock.reset();
    std::filesystem::remove(options.statePath);
  }
}

// The chip is saved through the calls the run was given: a disk that fills up under the save
// is reported, and the state of the run before stays whole.
TEST_F(SimFiles, AStateTheDiskCannotTakeIsReportedAndTheOldOneStays) {
  SimOptions options;
  options.chip = EpromType::C27C256;
  options.statePath = (dir_ / "chip.state").string();
  options.imagePath = Write("image256.bin", 32768, 0x11);
  AssembledBoard assembled = AssembleBoard(options, files_);
  ASSERT_NE(assembled.board, nullptr) << assembled.error;
  // This change would reach the state only if the save succeeded.
  assembled.board->Chip()->Content()[0] = 0x42;
  zelkor::testing::FailingFileCalls full(zelkor::testing::Call::Write, 3, ENOSPC);

  EXPECT_EQ(SaveChipState(full, *assembled.board, options.statePath),
            "cannot write the state file \"" + options.statePath + "\": no space left on device");

  std::ifstream state(options.statePath, std::ios::binary);
  const std::string kept{std::istreambuf_iterator<char>(state), {}};
  // The save failed, so the state still holds the image's 32768 bytes of 0x11, without the 0x42.
  EXPECT_EQ(kept, std::string(32768, '\x11'));
}

TEST(SimOptions, AnEmptySocketAndNoBoardAssemble) {
  FileCalls files;
  SimOptions options;
  options.chip = std::nullopt;
  options.faults.absent = true;
  AssembledBoard assembled = AssembleBoard(options, files);
  ASSERT_NE(assembled.board, nullptr);
  EXPECT_EQ(assembled.board->Chip(), nullptr);
  // With no board attached, the status port reads 0xFF.
  EXPECT_EQ(assembled.board->In(0x379), 0xFF);
  // With no chip there is no content to save, so even a path in a missing directory returns no
  // error.
  EXPECT_EQ(SaveChipState(files, *assembled.board, "/nonexistent/state"), "");  // nothing to keep
}

}  // namespace
}  // namespace zelkor::sim
