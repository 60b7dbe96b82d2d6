// The record a run keeps while it has programming voltage on the board: its text, how the next
// run tells a killed run from a live one, and when the operations have it on disk.
#include "app/shared/run_record.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/model/killed_run_text.h"
#include "app/shared/run_record_files.h"
#include "app/shared/run_record_keeper.h"
#include "app/shared/run_record_words.h"
#include "board_fixture.h"
#include "operations/diagnostics.h"
#include "operations/write_verify.h"
#include "temp_dir_test.h"

namespace zelkor::testing {
namespace {

namespace fs = std::filesystem;

// A fixed process identity: boot id, process id and start ticks, which the fake /proc reproduces
// for the live-run case.
constexpr const char* kBoot = "6e1f8a52-3c1d-4b7e-9a0f-2d5c8e7b1a90";
constexpr long long kPid = 4242;
constexpr unsigned long long kTicks = 987654;

// The fields in order are the process identity, the time the run began, the port base, the device
// path, the chip and the operation.
RunRecord WriteOnFirstPort() {
  return {{kPid, kBoot, kTicks}, 1765650000,    kFirstPortBase,
          "/dev/parport0",       Chip::C27C256, VoltageOperation::Write};
}

// Creates the parent directories; the temporary ofstream flushes and closes at the end of the
// statement, so the file is complete when Put returns.
void Put(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A /proc of the test's own: the boot's id and the processes it names, each with its start.
class FakeProc {
 public:
  // Writes the boot id on construction, so each fake /proc starts out as the same boot as kBoot.
  explicit FakeProc(fs::path root) : root_(std::move(root)) { Boot(kBoot); }
  void Boot(const std::string& id) const { Put(root_ / "sys/kernel/random/boot_id", id + "\n"); }
  // The command's name holds a space and a bracket, as a real one may.
  void Process(long long pid, unsigned long long ticks) const {
    // The name "(zel) kor)" holds ") ", so a reader has to find the last ')' to get the fields
    // right; the ticks then land as the 22nd field, the process's start time in /proc's stat
    // format.
    std::string stat = std::to_string(pid) + " (zel) kor) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14";
    stat += " 15 16 17 18 " + std::to_string(ticks) + " 20 21\n";
    Put(root_ / std::to_string(pid) / "stat", stat);
  }
  const fs::path& Root() const { return root_; }

 private:
  fs::path root_;
};

TEST(RunRecordText, ReadsBackWhatItWroteWithAndWithoutItsOptionalFields) {
  RunRecord steps = WriteOnFirstPort();
  steps.base = kSecondPortBase;
  steps.device.reset();
  steps.chip.reset();
  // The second form clears the optional device and chip and uses the second port with the
  // voltage-step operation; both must read back equal to what was written.
  steps.operation = VoltageOperation::VoltageSteps;
  for (const RunRecord& record : {WriteOnFirstPort(), steps}) {
    EXPECT_EQ(ParseRecord(RecordText(record)), record) << RecordText(record);
  }
}

TEST(RunRecordText, ATextThatIsNotAWholeRecordIsNone) {
  const std::string whole = RecordText(WriteOnFirstPort());
  // The last four cases reject a zero pid, a port given in decimal (888 is the same value as
  // 0x378), an unknown operation and a chip the record does not accept.
  const std::string cases[] = {
      "",
      whole.substr(0, whole.size() / 2),  // cut short
      "garbage\n",
      whole + "pid 1\n",  // a key given twice
      "pid 0\nboot_id x\nstart_ticks 1\nbegan 1\nport 0x378\noperation write\n",
      "pid 7\nboot_id x\nstart_ticks 1\nbegan 1\nport 888\noperation write\n",
      "pid 7\nboot_id x\nstart_ticks 1\nbegan 1\nport 0x378\noperation erase\n",
      "pid 7\nboot_id x\nstart_ticks 1\nbegan 1\nport 0x378\nchip 2716\noperation write\n",
  };
  for (const std::string& text : cases) EXPECT_FALSE(ParseRecord(text)) << text;
}

TEST(ProcessIdentity, ThisProcessIsFoundByItsOwnIdentityAndNotByAnotherStart) {
  // This check uses the real /proc, not a fake one.
  const auto self = OwnIdentity("/proc");
  ASSERT_TRUE(self);
  EXPECT_EQ(self->pid, ::getpid());
  EXPECT_FALSE(self->bootId.empty());
  RunRecord record = WriteOnFirstPort();
  record.process = *self;
  EXPECT_TRUE(StillRunning(record, "/proc"));
  // Same pid and boot but another start time, so the record belongs to an earlier process that
  // once had this id.
  ++record.process.startTicks;
  EXPECT_FALSE(StillRunning(record, "/proc")) << "a reused process id";
}

class RecordCheckTest : public TempDirTest {
 protected:
  // The record directory under the test's temporary directory; File is the first port's record in
  // it.
  fs::path Dir() const { return fs::path(PathOf("state")) / "zelkor"; }
  fs::path File() const { return RecordFile(Dir(), kFirstPortBase); }
  FakeProc proc_{PathOf("proc")};
};

TEST_F(RecordCheckTest, OnlyTheRecordOfARunThatStillRunsIsLeftUnsaid) {
  const struct {
    const char* name;
    std::function<void(const FakeProc&)> machine;
    bool killed;
  } cases[] = {
      {"live run", [](const FakeProc& p) { p.Process(kPid, kTicks); }, false},
      {"dead process", [](const FakeProc&) {}, true},
      {"reused process id", [](const FakeProc& p) { p.Process(kPid, kTicks + 1); }, true},
      {"another boot",
       [](const FakeProc& p) {
         p.Process(kPid, kTicks);
         p.Boot("0b7d2c4e-0000-4000-8000-000000000000");
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case rebuilds the fake /proc from nothing: kBoot as the boot, then only what the case's
    // machine lambda adds.
    fs::remove_all(proc_.Root());
    proc_.Boot(kBoot);
    c.machine(proc_);
    ASSERT_EQ(WriteRecord(Dir(), WriteOnFirstPort()), 0);
    // CheckRecords only reports; the killed record is still on disk until RemoveFound has run.
    const RecordCheck check = CheckRecords(Dir(), proc_.Root());
    EXPECT_TRUE(check.troubles.empty());
    EXPECT_TRUE(fs::exists(File())) << "kept until it was said";
    EXPECT_TRUE(RemoveFound(Dir(), check).empty());
    if (c.killed) {
      ASSERT_EQ(check.killed.size(), 1u);
      EXPECT_EQ(check.killed.front(), WriteOnFirstPort());
      EXPECT_FALSE(fs::exists(File())) << "a killed run's record is removed once said";
    } else {
      EXPECT_TRUE(check.killed.empty());
      EXPECT_EQ(ParseRecord([&] {
                  std::ifstream in(File());
                  return std::string(std::istreambuf_iterator<char>(in), {});
                }()),
                WriteOnFirstPort())
          << "a live run's record is left as it was";
    }
  }
}

TEST_F(RecordCheckTest, EachPortHasItsOwnRecordAndANewOneReplacesTheOld) {
  RunRecord second = WriteOnFirstPort();
  second.base = kSecondPortBase;
  second.device = "/dev/parport1";
  ASSERT_EQ(WriteRecord(Dir(), second), 0);
  RunRecord older = WriteOnFirstPort();
  // A record that began 60 seconds earlier is written to the first port and then replaced by the
  // current one; expects the newer record and the second port's, with the first port's listed
  // first.
  older.began -= 60;
  ASSERT_EQ(WriteRecord(Dir(), older), 0);
  ASSERT_EQ(WriteRecord(Dir(), WriteOnFirstPort()), 0);
  const RecordCheck check = CheckRecords(Dir(), proc_.Root());
  EXPECT_EQ(check.killed, (std::vector<RunRecord>{WriteOnFirstPort(), second}));
  // Exactly the two port files are left, so writing left no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir()), {}), 2) << "no temporary file is left";
  EXPECT_TRUE(RemoveFound(Dir(), check).empty());
  EXPECT_TRUE(fs::is_empty(Dir()));
}

TEST_F(RecordCheckTest, ARecordThatCannotBeReadIsSaidAndOneThatIsNoRecordIsRemoved) {
  // A record cut off part-way counts as NotARecord with error 0 and is removed, while a directory
  // in a record's place is Unreadable with EISDIR and is kept.
  Put(File(), "pid 12\nboot_id");
  fs::create_directories(RecordFile(Dir(), kSecondPortBase));  // read fails: a directory
  const RecordCheck check = CheckRecords(Dir(), proc_.Root());
  EXPECT_TRUE(check.killed.empty());
  const std::vector<RecordTrouble> expected{
      {RecordTroubleKind::NotARecord, File().string(), 0},
      {RecordTroubleKind::Unreadable, RecordFile(Dir(), kSecondPortBase).string(), EISDIR}};
  EXPECT_EQ(check.troubles, expected);
  EXPECT_TRUE(RemoveFound(Dir(), check).empty());
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_TRUE(fs::exists(RecordFile(Dir(), kSecondPortBase))) << "what cannot be read is kept";
}

TEST_F(RecordCheckTest, NoRecordsNoDirectoryOrAFileInItsPlaceFindNothing) {
  const RecordCheck check = CheckRecords(Dir(), proc_.Root());
  EXPECT_TRUE(check.killed.empty());
  EXPECT_TRUE(check.troubles.empty());
  // Checking an absent directory finds nothing and does not create it.
  EXPECT_FALSE(fs::exists(Dir())) << "looking makes no directory";
  // The directory that cannot be written is said once, by the run's own record.
  Put(Dir(), "a file where the directory should be");
  // A file where the directory should be adds no trouble here.
  const RecordCheck noDirectory = CheckRecords(Dir(), proc_.Root());
  EXPECT_TRUE(noDirectory.killed.empty());
  EXPECT_TRUE(noDirectory.troubles.empty());
}

TEST(RecordDirectory, TheStateHomeWhenAbsoluteElseTheHomesLocalState) {
  // An absolute state home gets "zelkor" added; a relative or null one falls back to the home's
  // .local/state, and with neither set, or both empty, the result is an empty path.
  EXPECT_EQ(RecordDirectoryOf("/x/state", "/home/u"), fs::path("/x/state/zelkor"));
  EXPECT_EQ(RecordDirectoryOf("relative", "/home/u"), fs::path("/home/u/.local/state/zelkor"));
  EXPECT_EQ(RecordDirectoryOf(nullptr, "/home/u"), fs::path("/home/u/.local/state/zelkor"));
  EXPECT_EQ(RecordDirectoryOf(nullptr, nullptr), fs::path());
  EXPECT_EQ(RecordDirectoryOf("", ""), fs::path());
}

TEST(RunRecordWords, TheLineNamesTheRunThePortTheChipAndWhatWasLeft) {
  // Only the presence of each part is checked, not the order or the wording around them.
  const std::string write = KilledRunLine(WriteOnFirstPort(), Words::English());
  const std::vector<std::string> parts{"process 4242",    LocalTimeText(1765650000),
                                       "27C256",          "0x378 (/dev/parport0)",
                                       "half programmed", "left powered"};
  for (const std::string& part : parts) {
    EXPECT_NE(write.find(part), std::string::npos) << part << " in " << write;
  }
  RunRecord steps = WriteOnFirstPort();
  steps.operation = VoltageOperation::VoltageSteps;
  steps.chip.reset();
  steps.device.reset();
  const std::string line = KilledRunLine(steps, Words::English());
  EXPECT_NE(line.find("voltage steps on the port at 0x378:"), std::string::npos) << line;
}

TEST(KilledRunBox, TheWindowsBoxNamesTheRunAndSaysWhatWasLeftOfTheChipOnlyForAWrite) {
  const std::string write = KilledRunBoxText(WriteOnFirstPort());
  for (const std::string part : {"процесс 4242", "27C256", "0x378 (/dev/parport0)",
                                 "записанной не полностью", "под напряжением"}) {
    EXPECT_NE(write.find(part), std::string::npos) << part << " in " << write;
  }
  RunRecord steps = WriteOnFirstPort();
  steps.operation = VoltageOperation::VoltageSteps;
  steps.chip.reset();
  const std::string box = KilledRunBoxText(steps);
  EXPECT_NE(box.find("проверки напряжений"), std::string::npos) << box;
  // With no chip in the record, the box says nothing about a chip.
  EXPECT_EQ(box.find("Микросхема"), std::string::npos) << "the self test's socket is empty";
}

// The keeper with the operations: the record is on disk whenever the board has programming
// voltage, and gone once the operation has ended with the board safe.
class KeptRecordTest : public BoardFixture {
 protected:
  // Starts from no record directory; each stage is logged, checked at SafeAgain for voltage
  // already off, and then passed on to the keeper.
  KeptRecordTest() {
    fs::remove_all(dir_);
    feedback_.WatchStages([this](OperationStage stage) {
      stages_.push_back(stage);
      if (stage == OperationStage::SafeAgain) {
        EXPECT_FALSE(High()) << "removed while powered";
      }
      keeper_.Stage(stage, chipType_);
    });
    // Only the keeper's stages write or remove the record: it is looked for as the levels rise.
    tap_.onOut = [this] {
      // Runs after every write; it counts each rise from low to high levels at which the record
      // file, found by the link's data register address, is not yet on disk.
      const bool high = High();
      if (high && !wasHigh_ && !fs::exists(RecordFile(dir_, link_.Registers().data)))
        ++highWithoutRecord_;
      highSeen_ = highSeen_ || high;
      wasHigh_ = high;
    };
  }

  // High means 12.75 V programming voltage or a 6 V supply on the socket.
  bool High() {
    return Board().ProgrammingVoltage() == sim::Programming::Volts12_75 ||
           Board().SupplyVoltage() == sim::Supply::Volts6;
  }
  ~KeptRecordTest() override { fs::remove_all(dir_); }

  void SetUp() override {
    BoardFixture::SetUp();
    // Attached after the base setup, so every write the link makes passes through the tap.
    link_.Attach(tap_);
  }

  // Every write reaches the board, which is then asked what it puts on the socket.
  struct Tap final : Port {
    explicit Tap(Port& next) : next(&next) {}
    // The write reaches the board before onOut runs, so onOut sees the levels as they are after
    // it.
    void Out(std::uint16_t port, std::uint8_t value) override {
      next->Out(port, value);
      onOut();
    }
    std::uint8_t In(std::uint16_t port) override { return next->In(port); }
    Port* next;
    std::function<void()> onOut;
  };

  // Named with the process id, so separate test processes do not share a directory.
  fs::path dir_ = fs::temp_directory_path() / ("zelkor-kept-record-" + std::to_string(::getpid()));
  std::vector<RecordTrouble> troubles_;
  // Members are built in declaration order: dir_ is ready before the keeper that takes it, and the
  // tap and op_ come after the members they use.
  RunRecordKeeper keeper_{
      dir_, link_, {}, [this](const RecordTrouble& t) { troubles_.push_back(t); }};
  std::vector<OperationStage> stages_;
  Tap tap_{RecordedBoard()};
  bool highSeen_ = false;
  bool wasHigh_ = false;
  int highWithoutRecord_ = 0;
  bool lastStepChanged_ = false;
  OperationContext op_{line_, told_, chipType_, lastStepChanged_};
  ImageBytes image_{};
};

TEST_F(KeptRecordTest, AWriteHasItsRecordFromBeforeItsFirstPulseUntilTheBoardIsSafe) {
  chipType_ = Chip::C27C256;
  Board().InsertChip(std::make_unique<sim::Eprom>(sim::EpromType::C27C256));
  image_.fill(0x5A);
  const OperationResult result = WriteChip(op_, {image_, WriteAlgorithm::Rapid});
  EXPECT_EQ(result.outcome, Outcome::Done);
  EXPECT_TRUE(highSeen_);
  EXPECT_EQ(highWithoutRecord_, 0);
  EXPECT_FALSE(fs::exists(RecordFile(dir_, kFirstPortBase))) << "a normal run leaves none";
  EXPECT_TRUE(troubles_.empty());
  EXPECT_EQ(Board().ProgrammingVoltage(), sim::Programming::Off);
}

TEST_F(KeptRecordTest, AWriteTheOperatorRefusesKeepsNoRecordAndOneInterruptedRemovesIt) {
  chipType_ = Chip::C27C256;
  Board().InsertChip(
      std::make_unique<sim::Eprom>(sim::EpromType::C27C256, std::vector<std::uint8_t>(32768, 0)));
  image_.fill(0x5A);
  // The chip is all zeros, so the write asks first; "No" refuses it before any programming-voltage
  // stage and before any directory is made.
  feedback_.answers = {ConfirmAnswer::No};
  EXPECT_EQ(WriteChip(op_, {image_, WriteAlgorithm::Rapid}).outcome, Outcome::Refused);
  EXPECT_TRUE(stages_.end() ==
              std::find(stages_.begin(), stages_.end(), OperationStage::ProgrammingVoltageAhead));
  EXPECT_FALSE(fs::exists(dir_)) << "nothing was written: no directory either";

  Board().InsertChip(std::make_unique<sim::Eprom>(sim::EpromType::C27C256));
  feedback_.onEvent = [](const std::string& event) {
    // A termination request at the first programming status must end the write as Interrupted,
    // with the record removed.
    if (event == "status:Фаза 1, программирование 1000") RequestTermination();
  };
  const OperationResult interrupted = WriteChip(op_, {image_, WriteAlgorithm::Rapid});
  EXPECT_EQ(interrupted.outcome, Outcome::Interrupted);
  EXPECT_EQ(highWithoutRecord_, 0);
  EXPECT_FALSE(fs::exists(RecordFile(dir_, kFirstPortBase)));
}

TEST_F(KeptRecordTest, TheSelfTestsVoltageStepsHaveTheirRecordOnTheSecondPort) {
  Attach(std::make_unique<sim::ProgrammerBoard>(kSecondPortBase));
  // The new board at the second port replaces the recorded board, so the tap is attached again and
  // its next is pointed at the new board.
  link_.Attach(tap_);
  tap_.next = &RecordedBoard();
  std::optional<RunRecord> during;
  feedback_.onMessage = [&](const std::string&) {
    std::ifstream in(RecordFile(dir_, kSecondPortBase));
    // Read at the first message for which the record file exists; later messages leave during as
    // it is.
    if (in && !during) during = ParseRecord(std::string(std::istreambuf_iterator<char>(in), {}));
  };
  RunDiagnostics(op_);
  ASSERT_TRUE(during);
  EXPECT_EQ(during->operation, VoltageOperation::VoltageSteps);
  EXPECT_EQ(during->base, kSecondPortBase);
  EXPECT_FALSE(during->chip) << "the socket is empty";
  EXPECT_EQ(during->process.pid, ::getpid());
  EXPECT_TRUE(highSeen_);
  EXPECT_EQ(highWithoutRecord_, 0);
  EXPECT_FALSE(fs::exists(RecordFile(dir_, kSecondPortBase)));
}

TEST_F(KeptRecordTest, AStateDirectoryThatCannotBeWrittenIsSaidOnceAndTheWriteGoesOn) {
  // A file where the directory should be; over two writes, both done, only one NotWritable trouble
  // is reported.
  Put(dir_, "a file where the directory should be");
  chipType_ = Chip::C27C256;
  image_.fill(0x5A);
  for (int i = 0; i < 2; ++i) {
    Board().InsertChip(std::make_unique<sim::Eprom>(sim::EpromType::C27C256));
    EXPECT_EQ(WriteChip(op_, {image_, WriteAlgorithm::Rapid}).outcome, Outcome::Done);
  }
  ASSERT_EQ(troubles_.size(), 1u);
  EXPECT_EQ(troubles_.front().kind, RecordTroubleKind::NotWritable);
  EXPECT_NE(troubles_.front().systemError, 0);
}

}  // namespace
}  // namespace zelkor::testing
