// zelkor-cli's messages as values: every kind has a stable name, a line and a man page entry;
// the operations' messages and the image files' problems become them without losing a field;
// the JSON object carries them the same in every locale; and the two rough edges of the words,
// a HEX file named .txt and a read over an existing file.
#include "app/cli/cli_message.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/json_report.h"
#include "app/cli/operator_words.h"
#include "child_process.h"
#include "image_files/image_file_door.h"
#include "image_files/image_formats.h"
#include "support/safe_levels_trace.h"
#include "temp_dir_test.h"

namespace zelkor::cli {
namespace {

// How long Run and the locale test wait for one zelkor-cli process before it counts as unfinished.
constexpr std::chrono::seconds kRunLimit{60};

// A message of the kind with every field given, so that each line has all it may name.
CliMessage WithEveryField(MessageId kind) {
  // Every field is set, so no sentence for any kind can ask for a field the message lacks; CliText
  // throws when that happens.
  CliMessage m{kind};
  m.file = "fw.bin";
  m.chip = "27C256";
  m.count = 3;
  m.address = 0x1234;
  m.value = 0x5A;
  m.expected = 0x34;
  m.earlier = 0x12;
  m.pulses = 25;
  m.size = 100;
  m.chipSize = 32768;
  m.line = 7;
  m.first = 0x8000;
  m.last = 0x800F;
  m.format = ImageFormat::IntelHex;
  m.fileKind = FileKind::NamedPipe;
  m.rail = SupplyRail::Vpp;
  m.volts = 12;
  m.systemError = ENOENT;
  m.ioError = 2;
  // One byte entry: value 0x01 at address 0x0100.
  m.bytes = {{0x0100, 0x01}};
  m.detail = "the words from elsewhere";
  // A whole earlier run as well, so the kinds that name a previous run also find every field
  // filled.
  RunRecord run;
  run.process.pid = 4242;
  run.process.bootId = "boot";
  run.base = 0x378;
  run.device = "/dev/parport0";
  run.chip = Chip::C27C256;
  m.earlierRun = run;
  return m;
}

// What the operations tell, then zelkor-cli's own kinds.
std::vector<MessageId> EveryKind() {
  // The casts reach every kind only if each enum counts from 0 up to its kinds constant with no
  // gaps; operation kinds come first, then the CLI's own.
  std::vector<MessageId> kinds;
  for (int i = 0; i < kMessageKinds; ++i) kinds.emplace_back(static_cast<MessageKind>(i));
  for (int i = 0; i < kCliMessageKinds; ++i) kinds.emplace_back(static_cast<CliMessageKind>(i));
  return kinds;
}

TEST(CliMessage, EveryKindHasItsOwnSnakeCaseNameAndAnEnglishLine) {
  // One or more lowercase letters, then groups of an underscore and lowercase letters or digits:
  // "latch_fault" matches, while "Latch", "a__b" or a trailing underscore do not.
  const std::regex snakeCase("[a-z]+(_[a-z0-9]+)*");
  std::set<std::string> names;
  for (const MessageId kind : EveryKind()) {
    const std::string name = MessageKindName(kind);
    EXPECT_TRUE(std::regex_match(name, snakeCase)) << name;
    // insert gives false for a name already in the set, so two kinds sharing one name fail here.
    EXPECT_TRUE(names.insert(name).second) << name << " names two kinds";
    std::string line;
    // A field the sentence names but the call does not give throws.
    ASSERT_NO_THROW(line = CliText(WithEveryField(kind), Words::English())) << name;
    EXPECT_FALSE(line.empty()) << name;
    EXPECT_NE(line, name) << "no sentence of its own";
    // The English line may hold no brace and no newline character.
    EXPECT_EQ(line.find_first_of("{}\n"), std::string::npos) << name << ": " << line;
  }
}

// Checks that each operation message survives the trip to a CliMessage and back, and that both
// print the same English line.
TEST(CliMessage, EachOperatorMessageKeepsItsKindItsNumbersAndItsWords) {
  const struct {
    OperatorMessage told;
    const char* name;
  } cases[] = {
      {{MessageKind::NoBoard}, "board_not_found"},
      {{MessageKind::LatchFault}, "latch_fault"},
      {{MessageKind::CountError}, "count_error"},
      {{MessageKind::NotBlank}, "not_blank"},
      {{MessageKind::Blank}, "blank"},
      {{MessageKind::BytesRead, 828}, "bytes_read"},
      {{MessageKind::NotProgrammable}, "not_programmable"},
      {{MessageKind::WrittenWithoutErrors}, "written_without_errors"},
      {{MessageKind::Mismatches, 1}, "mismatches"},
      {{MessageKind::EmptySocketWarning}, "empty_socket_warning"},
      {VoltageMessage(SupplyRail::Vpp, 12), "voltage_level"},
      {{MessageKind::DelayTest}, "delay_test"},
      {{MessageKind::DelayTestDone}, "delay_test_done"},
  };
  for (const auto& c : cases) {
    // MessageOf turns an operation message into a CliMessage; OperatorMessageOf turns it back, and
    // the result must equal the original.
    const CliMessage message = MessageOf(c.told);
    EXPECT_STREQ(MessageKindName(message.kind), c.name);
    EXPECT_EQ(OperatorMessageOf(message), c.told) << c.name;
    // CliText is given both the CliMessage and the OperatorMessage; the two lines must be
    // identical.
    EXPECT_EQ(CliText(message, Words::English()), CliText(c.told, Words::English())) << c.name;
  }
  // The 828 given to BytesRead reaches the CliMessage's count field.
  EXPECT_EQ(MessageOf({MessageKind::BytesRead, 828}).count, 828);
  // A kind that exists only in the CLI has no operation message, so the conversion back gives
  // nullopt.
  EXPECT_EQ(OperatorMessageOf(CliMessage{CliMessageKind::FileExists}), std::nullopt);
}

TEST(CliMessage, TheJsonObjectCarriesTheNameTheFieldsThatMatterAndTheEnglishLine) {
  // ENOSPC, errno 28, must show up in the JSON both as the number and as English words.
  CliMessage noSpace = FileMessage(CliMessageKind::LogNotWritten, "run.jsonl");
  noSpace.systemError = ENOSPC;
  CliMessage hexNamedRaw = FileMessage(CliMessageKind::LooksLikeRecords, "fw.txt");
  hexNamedRaw.size = 28;
  hexNamedRaw.format = ImageFormat::IntelHex;
  CliMessage beyond = FileMessage(CliMessageKind::DataBeyondChip, "fw.hex");
  beyond.line = 2;
  beyond.first = 0x8000;
  beyond.last = 0x8001;
  beyond.chipSize = 32768;
  // A negative offset, -0x8000, is written to JSON as the signed integer -32768.
  beyond.offset = -0x8000;
  const struct {
    CliMessage message;
    const char* json;
  } cases[] = {
      {CliMessage{MessageKind::LatchFault},
       R"({"kind":"latch_fault","fields":{},"text":"board fault: the data latch (595/157) did )"
       R"(not read back what was loaded"})"},
      {MessageOf(VoltageMessage(SupplyRail::Vpp, 12)),
       R"({"kind":"voltage_level","fields":{"rail":"vpp","volts":12.75},"text":"programming )"
       R"(voltage VPP is now 12.75 V"})"},
      {noSpace,
       R"({"kind":"log_not_written","fields":{"file":"run.jsonl","errno":28,"reason":"no space )"
       R"(left on device"},"text":"run.jsonl: cannot write the log: no space left on device"})"},
      {hexNamedRaw,
       R"({"kind":"looks_like_records","fields":{"file":"fw.txt","size":28,"format":"ihex"},)"
       R"("text":"fw.txt: 28 bytes are no raw image of the chip, and the text looks like Intel )"
       R"(HEX: name its format with --format ihex"})"},
      {beyond,
       R"({"kind":"data_beyond_chip","fields":{"file":"fw.hex","chip_size":32768,"line":2,)"
       R"("first":32768,"last":32769,"offset":-32768},"text":"fw.hex, line 2: data at )"
       R"(0x8000..0x8001 lies beyond the chip's 32768 bytes; --offset -0x8000 would place the )"
       R"(file's data in the chip"})"},
  };
  // The whole dump is compared as a string, so the order of keys inside "fields" and each
  // character of the text must match too.
  for (const auto& c : cases) {
    EXPECT_EQ(MessageJson(c.message).dump(), c.json) << MessageKindName(c.message.kind);
  }
  // What stands at a refused path: the name scripts read, and the terminal's words.
  const struct {
    FileKind kind;
    const char* name;
    const char* text;
  } refused[] = {
      {FileKind::NamedPipe, "named_pipe", "p: is a named pipe"},
      {FileKind::Device, "device", "p: is a device"},
      {FileKind::Socket, "socket", "p: is a socket"},
      {FileKind::Other, "other", "p: is not a plain file"},
  };
  // Each file kind of NotPlainFile has a name for scripts under fields.file_kind and its own
  // English text.
  for (const auto& c : refused) {
    CliMessage message = FileMessage(CliMessageKind::NotPlainFile, "p");
    message.fileKind = c.kind;
    const nlohmann::json json = MessageJson(message);
    EXPECT_EQ(json["fields"]["file_kind"], c.name) << c.name;
    EXPECT_EQ(json["text"], c.text) << c.name;
  }
  // A report in which nothing was said still has the "message" key, with the value null.
  CommandReport nothingSaid;
  EXPECT_EQ(ToJson(nothingSaid)["message"], nullptr);
}

// Test fixture that writes image files into its temporary directory and makes LoadImage and
// SaveImage refuse them.
class ImageProblemTest : public testing::TempDirTest {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    // The temporary stream is flushed and closed when the statement ends, so the file is complete
    // before its path is returned.
    std::ofstream(PathOf(name), std::ios::binary) << text;
    return PathOf(name);
  }
};

// Every kind of problem an image file is refused for becomes its message kind, and its
// English line names the file, the line at fault and the numbers the problem carries.
TEST_F(ImageProblemTest, EachRefusalBecomesItsKindWithTheLineTheImageFilesGave) {
  // A FIFO gives a path that exists but is not a plain file.
  ASSERT_EQ(::mkfifo(PathOf("pipe.hex").c_str(), 0600), 0);
  const std::string large = Write("large.srec", "S10500000102F7\n");
  // The file keeps a valid S-record and is grown one byte past kImageFileLimit, so it is refused
  // for its size and not for its content.
  std::filesystem::resize_file(large, kImageFileLimit + 1);
  ImagePlacement below;
  // Moving the image down by 0x10 puts its record at address 0 onto -0x10..-0xF, before the chip's
  // first byte.
  below.offset = -0x10;
  const struct {
    const char* what;
    std::string path;
    ImageFormat format;
    ImagePlacement placement;
    const char* kind;
    // The expected text that follows the path; each case puts the path in front before comparing.
    const char* line;  // after the file's name
  } cases[] = {
      {"a raw file of the wrong size",
       Write("small.bin", std::string(100, '\0')),
       ImageFormat::Raw,
       {},
       "raw_size",
       ": 100 bytes; a raw image of this chip has exactly 32768"},
      {"a record beyond the chip",
       Write("far.hex", ":020000000102FB\n:02800000AABB19\n:00000001FF\n"),
       ImageFormat::IntelHex,
       {},
       "data_beyond_chip",
       ", line 2: data at 0x8000..0x8001 lies beyond the chip's 32768 bytes"},
      {"data placed before the chip", Write("below.hex", ":020000000102FB\n:00000001FF\n"),
       ImageFormat::IntelHex, below, "data_before_chip",
       ", line 1: data at -0x10..-0xF lies before the chip's first byte"},
      {"a byte given twice",
       Write("twice.hex", ":020000000102FB\n:010001000FEF\n:00000001FF\n"),
       ImageFormat::IntelHex,
       {},
       "byte_given_again",
       ", line 2: the byte at 0x0001 is given again, as 0F instead of 02"},
      {"two files run together",
       Write("two.hex", ":020000000102FB\n:00000001FF\n\n:02001000A55AEF\n:00000001FF\n"),
       ImageFormat::IntelHex,
       {},
       "data_after_end",
       ", line 4: data after the end-of-file record"},
      {"a bad checksum",
       Write("sum.hex", ":020000000102FB\n:020002000304F1\n:00000001FF\n"),
       ImageFormat::IntelHex,
       {},
       "bad_records",
       ", line 2: checksum mismatch"},
      {"a line that is no record",
       Write("garbage.hex", ":020000000102FB\nhello\n:00000001FF\n"),
       ImageFormat::IntelHex,
       {},
       "records_warning",
       ", line 2: ignoring garbage lines; the file is refused"},
      {"a file that is not there",
       PathOf("missing.bin"),
       ImageFormat::Raw,
       {},
       "file_unreadable",
       ": no such file or directory"},
      {"a named pipe",
       PathOf("pipe.hex"),
       ImageFormat::IntelHex,
       {},
       "not_plain_file",
       ": is a named pipe"},
      {"a device", "/dev/zero", ImageFormat::Raw, {}, "not_plain_file", ": is a device"},
      {"a file over the limit",
       large,
       ImageFormat::SRecord,
       {},
       "file_too_large",
       ": larger than 1 MiB"},
  };
  for (const auto& c : cases) {
    try {
      // Each case must throw BadImageFile; if LoadImage returns, the case counts as a failure.
      // 32768 is the chip size used throughout.
      LoadImage(files_, c.path, c.format, 32768, c.placement);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const BadImageFile& error) {
      const CliMessage message = MessageOf(error.Problem());
      EXPECT_STREQ(MessageKindName(message.kind), c.kind) << c.what;
      EXPECT_EQ(message.file, c.path) << c.what;
      const std::string line = CliText(message, Words::English());
      // The library's words may go on after the fault's name.
      EXPECT_EQ(line.substr(0, c.path.size() + std::strlen(c.line)), c.path + c.line) << c.what;
      // Only bad_records may carry more words after that; every other kind must match exactly.
      if (message.kind != CliMessageKind::BadRecords) {
        EXPECT_EQ(line, c.path + c.line) << c.what;
      }
    }
  }

  const struct {
    const char* what;
    std::string path;
    const char* line;
  } saves[] = {
      {"into a missing directory", PathOf("none/fw.hex"), ": no such file or directory"},
      {"onto a named pipe", PathOf("pipe.hex"),
       ": is a named pipe, and an image is saved only into a plain file"},
  };
  for (const auto& c : saves) {
    try {
      // A whole chip of FF bytes; each failure to save must become the FileNotSaved kind with its
      // own line.
      SaveImage(files_, c.path, ImageFormat::IntelHex, std::vector<std::uint8_t>(32768, 0xFF));
      ADD_FAILURE() << c.what << ": saved";
    } catch (const BadImageFile& error) {
      const CliMessage message = MessageOf(error.Problem());
      EXPECT_EQ(message.kind, CliMessageKind::FileNotSaved) << c.what;
      EXPECT_EQ(CliText(message, Words::English()), c.path + c.line) << c.what;
    }
  }
}

// Checks that a .txt file read as raw gets a --format hint only when its text looks like records
// of a known format.
TEST_F(ImageProblemTest, RecordsInAFileNamedAsRawGetTheHintToNameTheirFormat) {
  const struct {
    const char* text;
    std::optional<ImageFormat> looksLike;
  } cases[] = {
      {":020000000102FB\n:00000001FF\n", ImageFormat::IntelHex},
      {"S0030000FC\nS10500000102F7\nS9030000FC\n", ImageFormat::SRecord},
      {"S10500000102F7\n", ImageFormat::SRecord},
      {"SZ not a record\n", std::nullopt},
      {"plain text\n", std::nullopt},
  };
  for (const auto& c : cases) {
    // The same fw.txt is written again for each case.
    const std::string path = Write("fw.txt", c.text);
    // Precondition: .txt maps to Raw, so the load reaches the raw check without a format being
    // named.
    ASSERT_EQ(ImageFormatOfPath(path), ImageFormat::Raw);
    try {
      // Each text is shorter than 32768 bytes, so the load fails either with the hint or as a raw
      // size error.
      LoadImage(files_, path, ImageFormat::Raw, 32768);
      ADD_FAILURE() << c.text << ": accepted";
    } catch (const BadImageFile& error) {
      const CliMessage message = MessageOf(error.Problem());
      const std::string line = CliText(message, Words::English());
      // "SZ not a record" gets no hint, so a leading S alone is not taken for an S-record.
      if (c.looksLike) {
        EXPECT_EQ(message.kind, CliMessageKind::LooksLikeRecords) << c.text;
        EXPECT_EQ(message.format, c.looksLike) << c.text;
        EXPECT_NE(line.find("--format " + std::string(FormatOptionName(*c.looksLike))),
                  std::string::npos)
            << line;
      } else {
        EXPECT_EQ(message.kind, CliMessageKind::RawSize) << c.text;
        EXPECT_EQ(line.find("--format"), std::string::npos) << line;
      }
    }
  }
}

// Every string of a JSON value, however deep.
std::vector<std::string> TextsIn(const nlohmann::json& value) {
  // Strings are returned as they are; numbers, booleans and null add nothing.
  if (value.is_string()) return {value.get<std::string>()};
  std::vector<std::string> texts;
  if (value.is_structured()) {
    // Looping over an object gives its values, not its keys, so the key names are not collected.
    for (const nlohmann::json& inner : value) {
      const std::vector<std::string> more = TextsIn(inner);
      texts.insert(texts.end(), more.begin(), more.end());
    }
  }
  return texts;
}

// Test fixture that runs the built zelkor-cli as a child process and reads the JSON object from
// its standard output.
class CliMessageRunTest : public testing::TempDirTest {
 protected:
  // In the C locale: the terminal's lines are then the English of the object's texts.
  testing::ProcessEnd Run(const std::vector<std::string>& args) {
    // LC_ALL=C makes the terminal lines English, so they can be compared with the object's texts.
    testing::ChildProcess cli(ZELKOR_CLI_PATH, args, {{"LC_ALL", "C"}});
    testing::ProcessEnd end = cli.Wait(kRunLimit);
    // EXPECT and not ASSERT, so the caller still gets the output of an unfinished run to report
    // on.
    EXPECT_TRUE(end.finished) << "still running";
    return end;
  }
  static nlohmann::json ObjectOf(const testing::ProcessEnd& end) {
    EXPECT_TRUE(nlohmann::json::accept(end.out)) << end.out << end.err;
    // The parse throws no exception: output that is not JSON is reported by the accept check above
    // it.
    return nlohmann::json::parse(end.out, nullptr, false);
  }
};

// Where a command ends on something it said, the object says it too: also where the board's
// fault came after an operator message about something else.
TEST_F(CliMessageRunTest, NoObjectLeavesOutWhatTheCommandSaid) {
  std::vector<std::uint8_t> data(32768, 0xFF);
  // Blank everywhere except 0x0123, so both the blank check and the write's blank check stop at
  // that byte.
  data[0x0123] = 0x5A;
  WriteFile("data.bin", data);
  WriteFile("fw.bin", std::vector<std::uint8_t>(32768, 0x11));
  const std::string image = PathOf("data.bin");
  const std::string fw = PathOf("fw.bin");
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* outcome;
    const char* kind;
  } cases[] = {
      {"no board", {"--sim", "--no-board", "blank"}, "no_board", "board_not_found"},
      {"a latch fault after the blank check read FF",
       {"--sim", "--fault", "latch-q0-stuck1", "blank"},
       "latch_fault",
       "latch_fault"},
      {"a counter that does not come round",
       {"--sim", "--fault", "counter-short-cycle", "blank"},
       "count_error",
       "count_error"},
      {"a blank chip", {"--sim", "blank"}, "done", "blank"},
      {"a write refused by its blank check",
       {"--sim", "--image", image, "write", fw},
       "refused",
       "not_blank_without_force"},
      // The read that names the lowest byte not FF tells its count after the verdict.
      {"a chip that is not blank", {"--sim", "--image", image, "blank"}, "not_blank", "not_blank"},
      {"a command line refused", {"blank", "--no-such-option"}, "bad_usage", "bad_command_line"},
  };
  for (const auto& c : cases) {
    // Each case's arguments follow the chip and --json, so every run prints an object.
    std::vector<std::string> args{"--chip", "27c256", "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const testing::ProcessEnd end = Run(args);
    const nlohmann::json json = ObjectOf(end);
    EXPECT_EQ(json["outcome"], c.outcome) << c.what << end.err;
    // ASSERT so a missing message ends the case before its fields are read.
    ASSERT_TRUE(json["message"].is_object()) << c.what << ": " << end.out;
    EXPECT_EQ(json["message"]["kind"], c.kind) << c.what;
    const std::string text = json["message"]["text"];
    // The object's text must also appear on standard error, word for word.
    EXPECT_NE(end.err.find(text), std::string::npos) << c.what << ": the terminal said\n"
                                                     << end.err;
    // The program's name stands in front of the terminal's lines, never inside the object.
    for (const std::string& inside : TextsIn(json)) {
      EXPECT_EQ(inside.find("zelkor-cli:"), std::string::npos) << c.what << ": " << inside;
    }
  }
}

TEST_F(CliMessageRunTest, AHexFileNamedTxtIsRefusedWithTheHintBeforeTheBoardIsTouched) {
  // Valid Intel HEX in a file whose name suggests raw.
  std::ofstream(PathOf("fw.txt")) << ":020000000102FB\n:00000001FF\n";
  const std::string trace = PathOf("trace.txt");
  // Two runs: a write on the simulated board with a trace, and a checksum that uses no board.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--sim", "--trace", trace, "--chip", "27c256", "--json", "write",
                                 PathOf("fw.txt")},
        std::vector<std::string>{"--json", "checksum", PathOf("fw.txt")}}) {
    const testing::ProcessEnd end = Run(args);
    EXPECT_EQ(end.exitCode, 2) << end.err;
    const nlohmann::json json = ObjectOf(end);
    EXPECT_EQ(json["message"]["kind"], "looks_like_records") << end.out;
    EXPECT_EQ(json["message"]["fields"]["format"], "ihex");
    EXPECT_NE(end.err.find("name its format with --format ihex"), std::string::npos) << end.err;
  }
  // Only one trace file is checked, the one written by the write run; it must hold only the
  // safe-level bytes for the chip.
  EXPECT_EQ(ReadFile("trace.txt"), testing::SafeLevelsAloneBytes(Chip::C27C256))
      << "nothing but the safe levels reached the port";

  const testing::ProcessEnd named =
      Run({"--sim", "--chip", "27c256", "write", PathOf("fw.txt"), "--format", "ihex"});
  EXPECT_EQ(named.exitCode, 0) << named.err;
}

// A file for the chip's place in a system's memory: the refusal names the first record beyond
// the chip by its line, the whole span beyond, and the --offset that loads the file, in the
// user's language; the object's fields are the same in both.
TEST_F(CliMessageRunTest, AFilePlacedBeyondTheChipIsRefusedWithTheOffsetThatFitsIt) {
  const std::string fw = PathOf("rom.hex");
  std::ofstream(fw) << ":10800000000102030405060708090A0B0C0D0E0FF8\n"
                       ":10900000101112131415161718191A1B1C1D1E1FE8\n:00000001FF\n";
  const struct {
    const char* locale;
    const char* line;
  } languages[] = {
      {"C",
       ", line 1: data at 0x8000..0x900F lies beyond the chip's 32768 bytes; --offset -0x8000 "
       "would place the file's data in the chip\n"},
      {"ru_RU.UTF-8",
       ", строка 1: данные по адресам 0x8000..0x900F лежат за пределами 32768 байт микросхемы; "
       "--offset -0x8000 поместит данные файла в микросхему\n"},
  };
  for (const auto& language : languages) {
    SCOPED_TRACE(language.locale);
    // newlocale checks that the locale is installed; the handle is freed at once because only the
    // check matters.
    const locale_t made = ::newlocale(LC_ALL_MASK, language.locale, nullptr);
    // Skipping ends the whole test, so the offset run after the loop does not happen either.
    if (made == nullptr) GTEST_SKIP() << language.locale << " is not installed";
    ::freelocale(made);
    testing::ChildProcess cli(
        ZELKOR_CLI_PATH, {"--chip", "27c256", "--json", "checksum", fw},
        {{"LC_ALL", language.locale}, {"ZELKOR_LOCALE_DIR", ZELKOR_BUILD_LOCALE_DIR}});
    const testing::ProcessEnd end = cli.Wait(kRunLimit);
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.exitCode, 2) << end.err;
    // The translated line, newline included, must come right after the file's path.
    EXPECT_NE(end.err.find(fw + language.line), std::string::npos) << end.err;
    const nlohmann::json fields = ObjectOf(end)["message"]["fields"];
    // The fields are checked in every locale and must be the same numbers whatever the language.
    EXPECT_EQ(fields["line"], 1);
    EXPECT_EQ(fields["first"], 0x8000);
    EXPECT_EQ(fields["last"], 0x900F);
    EXPECT_EQ(fields["offset"], -0x8000);
  }
  const testing::ProcessEnd placed =
      Run({"--chip", "27c256", "checksum", fw, "--offset", "-0x8000"});
  EXPECT_EQ(placed.exitCode, 0) << "the offset named loads the file: " << placed.err;
}

TEST_F(CliMessageRunTest, ReadKeepsAFileThatExistsUnlessForceIsGiven) {
  const std::string dump = PathOf("dump.bin");
  std::ofstream(dump, std::ios::binary) << "keep me";
  const std::string trace = PathOf("trace.txt");
  // dump.bin already exists and --force is missing, so the read must be refused.
  const testing::ProcessEnd refused =
      Run({"--sim", "--trace", trace, "--chip", "27c256", "--json", "read", dump});
  EXPECT_EQ(refused.exitCode, 2) << refused.err;
  const nlohmann::json json = ObjectOf(refused);
  EXPECT_EQ(json["outcome"], "bad_file");
  EXPECT_EQ(json["message"]["kind"], "file_exists");
  EXPECT_EQ(json["message"]["fields"]["file"], dump);
  EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
  const std::vector<std::uint8_t> kept = ReadFile("dump.bin");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
  // The trace shows nothing beyond the safe levels, so the refusal came before the chip was read.
  EXPECT_EQ(ReadFile("trace.txt"), testing::SafeLevelsAloneBytes(Chip::C27C256))
      << "the chip was not read";

  const testing::ProcessEnd forced = Run({"--sim", "--chip", "27c256", "read", dump, "--force"});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  // With --force, the file is replaced by the simulated chip's contents: 32768 bytes of FF.
  EXPECT_EQ(ReadFile("dump.bin"), std::vector<std::uint8_t>(32768, 0xFF)) << "a blank chip";

  const testing::ProcessEnd fresh = Run({"--sim", "--chip", "27c256", "read", PathOf("new.bin")});
  EXPECT_EQ(fresh.exitCode, 0) << "a new file needs no --force: " << fresh.err;
}

// The JSON section's list of kinds: each ".B name, name" line between the message entry and
// the end of its list.
std::set<std::string> ManPageMessageKinds() {
  std::ifstream in(ZELKOR_MAN_PAGE_PATH);
  const std::string page{std::istreambuf_iterator<char>(in), {}};
  const std::string entry = "\n.B message\n";
  // When the entry is missing, the empty set is returned, and the test's ASSERT_FALSE fails on it.
  auto start = page.find(entry);
  if (start == std::string::npos) return {};
  start += entry.size();
  // If ".RE" is missing, end is npos, and substr then runs to the end of the page.
  const auto end = page.find("\n.RE\n", start);
  std::istringstream list(page.substr(start, end - start));
  std::set<std::string> kinds;
  for (std::string line; std::getline(list, line);) {
    // rfind at position 0 tests whether the line starts with ".B ".
    if (line.rfind(".B ", 0) != 0) continue;
    std::istringstream names(line.substr(3));
    // std::ws drops the space after each comma: ".B blank, not_blank" gives "blank" and
    // "not_blank".
    for (std::string name; std::getline(names >> std::ws, name, ',');) kinds.insert(name);
  }
  return kinds;
}

// Both directions: each kind must be listed, and each listed name must be a kind.
TEST(CliMessage, TheManPageListsEveryKind) {
  const std::set<std::string> listed = ManPageMessageKinds();
  ASSERT_FALSE(listed.empty());
  std::set<std::string> kinds;
  for (const MessageId kind : EveryKind()) kinds.insert(MessageKindName(kind));
  for (const std::string& kind : kinds) EXPECT_TRUE(listed.count(kind)) << kind << " is not listed";
  for (const std::string& name : listed) {
    EXPECT_TRUE(kinds.count(name)) << name << " is listed but is no kind";
  }
}

TEST(CliMessage, TheSystemsReasonIsEnglishForTheJsonObject) {
  // The JSON reason for errno is always English, so scripts read the same words in any locale.
  EXPECT_EQ(Words::English().SystemText(ENOENT), "no such file or directory");
  EXPECT_EQ(Words::English().SystemText(ENOSPC), "no space left on device");
}

}  // namespace
}  // namespace zelkor::cli
