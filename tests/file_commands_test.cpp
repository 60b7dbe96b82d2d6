// The load and save commands as the operator meets them: dialogs, buffer, buffer status
// line, the last directory and the files on disk, with the disk made to fail where needed.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/model/zelkor_logic.h"
#include "app/qt/error_handler.h"
#include "failing_file_calls.h"
#include "image_files/file_paths.h"
#include "support/recording_feedback.h"
#include "support/recording_timing.h"
#include "swapping_file_calls.h"

namespace zelkor::testing {
namespace {

using namespace std::chrono_literals;

// LastDir starts here, so the first dialog opens in this directory; the program path given to
// ZelkorLogic is built from it.
constexpr const char* kStartDir = "/opt/zelkor/";
// Preset as the buffer status so that a command that fails or is refused can be seen to leave it
// unchanged.
constexpr const char* kEarlierStatus = "В буфере данные, считанные из ПЗУ";
constexpr const char* k27C512SizeText = "Размер файла для 27C512 должен быть 65536 байт.";
constexpr const char* k27C256SizeText = "Размер файла для 27C256 должен быть 32768 байт.";

class FileCommandsTest : public TempDirTest {
 protected:
  FileCommandsTest() {
    logic_.LastDir = kStartDir;
    // Every byte starts erased, so a load can be checked for leaving the area below the chip's
    // offset untouched.
    logic_.ImageBuffer.fill(kErasedByte);
    feedback_.bufferStatus = kEarlierStatus;
  }

  void Select(Chip chip) { logic_.ChipType = chip; }

  // The buffer holds something a faulty command would visibly change.
  void FillBuffer(std::uint8_t seed) {
    const auto bytes = Pattern(kBufferSize, seed);
    std::copy(bytes.begin(), bytes.end(), logic_.ImageBuffer.begin());
  }

  void Load(const std::string& name) { Load(logic_, name); }
  void Load(ZelkorLogic& logic, const std::string& name) {
    // Load and Save queue the chosen full path in feedback_.files before the handler runs; the
    // cancelled-dialog test, which queues nothing, shows that an empty queue means the dialog was
    // cancelled.
    Run(logic, name, &ZelkorLogic::bFReadClick, Sender::bFRead);
  }
  void Save(const std::string& name) {
    Run(logic_, name, &ZelkorLogic::bFSaveClick, Sender::bFSave);
  }

  std::vector<std::uint8_t> ChipBytes(Chip chip) const { return ChipBytes(logic_, chip); }
  static std::vector<std::uint8_t> ChipBytes(const ZelkorLogic& logic, Chip chip) {
    // The chip's image occupies ChipSize bytes starting at ChipBufferOffset, within the larger
    // buffer.
    const auto begin = logic.ImageBuffer.begin() + ChipBufferOffset(chip);
    return {begin, begin + ChipSize(chip)};
  }

  std::vector<std::string> Errors() const { return feedback_.Of("error"); }

  RecordingFeedback feedback_;
  RecordingTiming timing_;
  // The disk the window's file commands are given: as it is, until a test makes a call fail.
  FailingFileCalls disk_;
  // The file commands drive no board: nothing answers on the link.
  FloatingPort nothing_;
  // A link over a floating port, given only because ZelkorLogic requires one.
  BoardLink link_{nothing_};
  // Built last, after every member it references, since members are constructed in declaration
  // order.
  ZelkorLogic logic_{feedback_, link_, timing_, disk_, std::string(kStartDir) + "zelkor"};

 private:
  // As the window runs a handler: under the general error handler.
  void Run(ZelkorLogic& logic, const std::string& name, void (ZelkorLogic::*handler)(Sender),
           Sender sender) {
    feedback_.files.push_back(PathOf(name));
    // RunGuarded turns an exception thrown by the handler into an "error" event, which is what
    // Errors() reads.
    RunGuarded(feedback_, [&] { (logic.*handler)(sender); });
  }
};

TEST_F(FileCommandsTest, LoadThenSaveRoundTripsEachChip) {
  for (const Chip chip : {Chip::C27C512, Chip::C27C256}) {
    SCOPED_TRACE(ChipName(chip));
    Select(chip);
    logic_.ImageBuffer.fill(kErasedByte);
    const auto image = Pattern(ChipSize(chip), 3);
    WriteFile("in.bin", image);

    Load("in.bin");

    EXPECT_EQ(ChipBytes(chip), image);
    // Loading writes only the chip's own area; everything below its offset stays erased.
    EXPECT_TRUE(std::all_of(logic_.ImageBuffer.begin(),
                            logic_.ImageBuffer.begin() + ChipBufferOffset(chip),
                            [](std::uint8_t b) { return b == kErasedByte; }));
    EXPECT_EQ(feedback_.bufferStatus, "В буфере данные из файла \"in.bin\"");
    // After a load, LastDir is the directory of the loaded file, with a trailing slash.
    EXPECT_EQ(logic_.LastDir, DirWithSlash());

    Save("out.bin");

    EXPECT_EQ(ReadFile("out.bin"), image);
    EXPECT_EQ(feedback_.bufferStatus,
              "В буфере данные из файла \"in.bin\", сохранены в файл \"out.bin\"");
    EXPECT_TRUE(Errors().empty());
  }
}

TEST_F(FileCommandsTest, DialogsOpenInTheLastDirectoryAndOnlyTheSaveAddsASuffix) {
  WriteFile("in.bin", Pattern(ChipSize(Chip::C27C512), 1));
  Load("in.bin");
  Save("out.bin");
  ASSERT_EQ(feedback_.dialogs.size(), 2u);
  EXPECT_EQ(feedback_.dialogs[0].initialDir, kStartDir);
  EXPECT_EQ(feedback_.dialogs[0].defaultSuffix, "");
  // The save dialog opens where the load went, and only it is given the "bin" default suffix.
  EXPECT_EQ(feedback_.dialogs[1].initialDir, DirWithSlash());
  EXPECT_EQ(feedback_.dialogs[1].defaultSuffix, "bin");
}

TEST_F(FileCommandsTest, WrongSizeIsRefusedWhileTheFileIsOpen) {
  struct Case {
    Chip chip;
    std::size_t size;
    const char* message;
  };
  const Case cases[] = {
      {Chip::C27C512, 0, k27C512SizeText},     {Chip::C27C512, 32768, k27C512SizeText},
      {Chip::C27C512, 65535, k27C512SizeText}, {Chip::C27C512, 65537, k27C512SizeText},
      {Chip::C27C256, 0, k27C256SizeText},     {Chip::C27C256, 65536, k27C256SizeText},
      {Chip::C27C256, 32767, k27C256SizeText}, {Chip::C27C256, 32769, k27C256SizeText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ChipName(c.chip)) + ", " + std::to_string(c.size) + " bytes");
    Select(c.chip);
    FillBuffer(9);
    const auto before = logic_.ImageBuffer;
    logic_.LastDir = kStartDir;
    feedback_.events.clear();
    WriteFile("odd.bin", Pattern(c.size, 5));
    // A fresh object clears the call log and injects no fault for this case.
    disk_ = FailingFileCalls();
    std::vector<std::string> callsDuringMessage;
    // Copies the call log while the message is open, to prove the file is still open then.
    feedback_.onMessage = [&](const std::string&) { callsDuringMessage = disk_.log; };

    Load("odd.bin");

    EXPECT_EQ(feedback_.Of("message"), std::vector<std::string>{c.message});
    // No close has happened yet when the message opens; the close comes after it, as the last
    // call.
    EXPECT_EQ(std::count(callsDuringMessage.begin(), callsDuringMessage.end(), "close"), 0);
    EXPECT_EQ(disk_.log.back(), "close");
    EXPECT_EQ(logic_.ImageBuffer, before);
    EXPECT_EQ(feedback_.bufferStatus, kEarlierStatus);
    // LastDir moves to the file's directory even though the file is refused.
    EXPECT_EQ(logic_.LastDir, DirWithSlash());
    EXPECT_TRUE(Errors().empty());
  }
}

TEST_F(FileCommandsTest, LoadThatCannotOpenShowsTheErrorAndChangesOnlyTheDirectory) {
  WriteFile("plain.bin", Pattern(ChipSize(Chip::C27C512), 2));
  std::filesystem::create_directory(dir_ / "folder.bin");
  struct Case {
    const char* name;
    const char* error;
  };
  // 300 characters is longer than a Linux file name can be.
  const std::string longName(300, 'n');
  // A directory opens for reading on Linux; it must not come out as a size complaint.
  const Case cases[] = {
      {"missing.bin", "File not found"},
      {"folder.bin", "File access denied"},
      {"plain.bin/inner.bin", "Invalid filename"},
      {longName.c_str(), "Invalid filename"},
  };
  for (const Case& c : cases) {
    // Cut to 20 characters so the long name does not flood the trace.
    SCOPED_TRACE(std::string(c.name).substr(0, 20));
    FillBuffer(4);
    const auto before = logic_.ImageBuffer;
    logic_.LastDir = kStartDir;
    feedback_.events.clear();

    Load(c.name);

    EXPECT_EQ(Errors(), std::vector<std::string>{c.error});
    EXPECT_TRUE(feedback_.Of("message").empty());
    EXPECT_EQ(logic_.ImageBuffer, before);
    EXPECT_EQ(feedback_.bufferStatus, kEarlierStatus);
    // Even a failed open moves LastDir to the directory of the chosen path.
    EXPECT_EQ(logic_.LastDir, DirectoryOf(PathOf(c.name)));
  }
}

TEST_F(FileCommandsTest, PipesAndDevicesAreFilesThatCannotBeOpenedAndNeverHangTheWindow) {
  // A FIFO with no writer, plus links to two character devices.
  ASSERT_EQ(::mkfifo(PathOf("pipe.bin").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir_ / "zero.bin");
  std::filesystem::create_symlink("/dev/null", dir_ / "null.bin");
  for (const char* name : {"pipe.bin", "zero.bin", "null.bin"}) {
    SCOPED_TRACE(name);
    FillBuffer(3);
    const auto before = logic_.ImageBuffer;
    feedback_.events.clear();
    std::atomic<bool> loaded{false};
    std::atomic<bool> rescued{false};
    // Should the load wait for a writer, one arrives after two seconds so the test still ends.
    std::thread watchdog([&] {
      // Polls for up to 200 × 10 ms = 2 s. If the load has returned by then, the thread ends
      // without touching the pipe.
      for (int i = 0; i < 200 && !loaded; ++i) std::this_thread::sleep_for(10ms);
      if (loaded) return;
      rescued = true;
      // A nonblocking write-only open of a FIFO succeeds only while a reader holds it open, so it
      // releases a load stuck opening the pipe and otherwise fails harmlessly.
      const int writer = ::open(PathOf("pipe.bin").c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    });

    Load(name);
    loaded = true;
    watchdog.join();

    // A rescue would mean the load blocked on the pipe instead of refusing it.
    EXPECT_FALSE(rescued);
    EXPECT_EQ(Errors(), std::vector<std::string>{"File access denied"});
    EXPECT_TRUE(feedback_.Of("message").empty());
    EXPECT_EQ(logic_.ImageBuffer, before);
    EXPECT_EQ(feedback_.bufferStatus, kEarlierStatus);
  }
}

TEST_F(FileCommandsTest, AHugeSparseFileIsOnlyAWrongSize) {
  WriteFile("huge.bin", Pattern(100, 1));
  // Extends the file to 1 GiB without writing, so the size check has to refuse it before any read.
  std::filesystem::resize_file(dir_ / "huge.bin", std::uintmax_t{1} << 30);
  const auto before = logic_.ImageBuffer;

  Load("huge.bin");

  EXPECT_EQ(feedback_.Of("message"), std::vector<std::string>{k27C512SizeText});
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(logic_.ImageBuffer, before);
}

TEST_F(FileCommandsTest, AFileRemovedOrReplacedAfterItWasOpenedLoadsAsItWasOpened) {
  const auto image = Pattern(ChipSize(Chip::C27C512), 12);
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "removed");
    WriteFile("in.bin", image);
    WriteFile("other.bin", Pattern(ChipSize(Chip::C27C512), 13));
    // After the load opens in.bin, the path is removed, or replaced by other.bin when replaced is
    // true.
    SwappingFileCalls swapping(PathOf("in.bin"), replaced ? PathOf("other.bin") : "");
    // A separate ZelkorLogic over the swapping calls; it shares feedback_, so Errors() and the
    // status still apply.
    ZelkorLogic logic{feedback_, link_, timing_, swapping, std::string(kStartDir) + "zelkor"};

    Load(logic, "in.bin");

    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(ChipBytes(logic, Chip::C27C512), image);
    EXPECT_EQ(feedback_.bufferStatus, "В буфере данные из файла \"in.bin\"");
  }
}

TEST_F(FileCommandsTest, ReadOnlyImageLoads) {
  const auto image = Pattern(ChipSize(Chip::C27C512), 6);
  WriteFile("rom.bin", image);
  std::filesystem::permissions(dir_ / "rom.bin", std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
  // The tests run as root, whom permissions do not stop: the medium refuses writers instead.
  disk_.readOnlyMedium = true;

  Load("rom.bin");

  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(ChipBytes(Chip::C27C512), image);
  EXPECT_EQ(feedback_.bufferStatus, "В буфере данные из файла \"rom.bin\"");
}

TEST_F(FileCommandsTest, ReadFailingMidwayLeavesTheBufferAsItWas) {
  struct Case {
    Chip chip;
    int readThatFails;
    int err;
    const char* error;
  };
  // err 0: the file ends early, as when it shrinks between the size check and the read.
  const Case cases[] = {
      {Chip::C27C512, 3, EIO, "I/O error 31"},
      {Chip::C27C512, 3, 0, "Read beyond end of file"},
      {Chip::C27C256, 2, EIO, "I/O error 31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ChipName(c.chip)) + ", read " + std::to_string(c.readThatFails));
    Select(c.chip);
    FillBuffer(8);
    const auto before = logic_.ImageBuffer;
    feedback_.events.clear();
    WriteFile("in.bin", Pattern(ChipSize(c.chip), 1));
    disk_ = FailingFileCalls(Call::Read, c.readThatFails, c.err);

    Load("in.bin");

    EXPECT_EQ(Errors(), std::vector<std::string>{c.error});
    // Nothing from the partial read reaches the buffer.
    EXPECT_EQ(logic_.ImageBuffer, before);
    EXPECT_EQ(feedback_.bufferStatus, kEarlierStatus);
  }
}

TEST_F(FileCommandsTest, SaveOverALongerFileLeavesExactlyTheChip) {
  for (const Chip chip : {Chip::C27C512, Chip::C27C256}) {
    SCOPED_TRACE(ChipName(chip));
    Select(chip);
    FillBuffer(11);
    // 100000 bytes, longer than either chip.
    WriteFile("old.bin", Pattern(100000, 7));

    Save("old.bin");

    EXPECT_EQ(ReadFile("old.bin"), ChipBytes(chip));
    // The old tail is gone, leaving a file of exactly the chip's size.
    EXPECT_EQ(std::filesystem::file_size(dir_ / "old.bin"), ChipSize(chip));
  }
}

TEST_F(FileCommandsTest, EverySaveAppendsItsSuffix) {
  Save("a.bin");
  Save("b.abs");
  // Each save adds its own clause to the status, after whatever was already there.
  EXPECT_EQ(feedback_.bufferStatus, std::string(kEarlierStatus) +
                                        ", сохранены в файл \"a.bin\", сохранены в файл \"b.abs\"");
}

TEST_F(FileCommandsTest, FailedSaveKeepsTheOldFileAndLeavesNothingBehind) {
  struct Case {
    const char* what;
    bool existing;
    Call call;
    int occurrence;
    int err;
    const char* error;
  };
  // With an existing file the first open checks that it may be written, the second makes
  // the new one; writes go 4096 bytes at a time.
  const Case cases[] = {
      {"stat", true, Call::Stat, 1, EACCES, "File access denied"},
      {"file not writable", true, Call::Open, 1, EACCES, "File access denied"},
      {"cannot create", true, Call::Open, 2, EMFILE, "Too many open files"},
      {"permissions", true, Call::Fchmod, 1, EPERM, "File access denied"},
      {"disk full midway", true, Call::Write, 3, ENOSPC, "Disk full"},
      {"nothing written", true, Call::Write, 2, 0, "Disk full"},
      {"media error", true, Call::Write, 1, EIO, "I/O error 31"},
      {"sync", true, Call::Fsync, 1, EIO, "I/O error 31"},
      {"close", true, Call::Close, 2, EDQUOT, "Disk full"},
      {"rename", true, Call::Rename, 1, EXDEV, "I/O error 18"},
      {"new file, disk full", false, Call::Write, 2, ENOSPC, "Disk full"},
      {"new file, rename", false, Call::Rename, 1, EIO, "I/O error 31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh directory for each case, so Names() lists only what this case left behind.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // 70000 bytes differs from either chip's size, so a completed save would be visible.
    const auto old = Pattern(70000, 13);
    if (c.existing) WriteFile("image.bin", old);
    FillBuffer(12);
    logic_.LastDir = kStartDir;
    feedback_.events.clear();
    disk_ = FailingFileCalls(c.call, c.occurrence, c.err);

    Save("image.bin");

    EXPECT_EQ(Errors(), std::vector<std::string>{c.error});
    EXPECT_EQ(feedback_.bufferStatus, kEarlierStatus);
    // LastDir moves even when the save fails.
    EXPECT_EQ(logic_.LastDir, DirWithSlash());
    if (c.existing) {
      EXPECT_EQ(ReadFile("image.bin"), old);
      // Only the original name remains, with its old bytes: no temporary file is left behind.
      EXPECT_EQ(Names(), std::vector<std::string>{"image.bin"});
    } else {
      // With no existing file, a failure leaves the directory empty.
      EXPECT_TRUE(Names().empty());
    }
  }
}

// A file with a second name is written in place; a failure there is reported the same way,
// and the room is reserved before any old byte is overwritten.
TEST_F(FileCommandsTest, FailedSaveInPlaceReportsItAndLeavesNothingBehind) {
  struct Case {
    const char* what;
    Call call;
    int occurrence;
    int err;
    const char* error;
    bool oldBytesKept;
  };
  const Case cases[] = {
      {"no room", Call::Fallocate, 1, ENOSPC, "Disk full", true},
      {"quota", Call::Fallocate, 1, EDQUOT, "Disk full", true},
      {"cannot open", Call::Open, 2, EACCES, "File access denied", true},
      {"media error midway", Call::Write, 3, EIO, "I/O error 31", false},
      {"truncate", Call::Ftruncate, 1, EIO, "I/O error 31", false},
      {"sync", Call::Fsync, 1, EIO, "I/O error 31", false},
      {"close", Call::Close, 2, EDQUOT, "Disk full", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    const auto old = Pattern(70000, 13);
    WriteFile("image.bin", old);
    std::filesystem::create_hard_link(dir_ / "image.bin", dir_ / "other.bin");
    FillBuffer(12);
    feedback_.events.clear();
    disk_ = FailingFileCalls(c.call, c.occurrence, c.err);

    Save("image.bin");

    EXPECT_EQ(Errors(), std::vector<std::string>{c.error});
    EXPECT_EQ(feedback_.bufferStatus, kEarlierStatus);
    EXPECT_EQ(Names(), (std::vector<std::string>{"image.bin", "other.bin"}));
    // The second name still refers to the same file, so the write happened in place and the file
    // was not replaced.
    EXPECT_EQ(ReadFile("image.bin"), ReadFile("other.bin"));
    if (c.oldBytesKept) {
      EXPECT_EQ(ReadFile("image.bin"), old);
    }
  }
}

TEST_F(FileCommandsTest, SaveOntoADirectoryIsRefused) {
  std::filesystem::create_directory(dir_ / "folder.bin");
  Save("folder.bin");
  EXPECT_EQ(Errors(), std::vector<std::string>{"File access denied"});
  // Nothing is created inside the directory, and nothing beside it.
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "folder.bin"));
  EXPECT_EQ(Names(), std::vector<std::string>{"folder.bin"});
  EXPECT_EQ(feedback_.bufferStatus, kEarlierStatus);
}

TEST_F(FileCommandsTest, CancelledDialogChangesNothing) {
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "load");
    FillBuffer(10);
    const auto before = logic_.ImageBuffer;
    feedback_.events.clear();

    // Nothing is queued in feedback_.files, so the dialog comes back cancelled.
    RunGuarded(feedback_, [&] {
      save ? logic_.bFSaveClick(Sender::bFSave) : logic_.bFReadClick(Sender::bFRead);
    });

    // The dialog's own event is the only one recorded: no error and no message.
    EXPECT_EQ(feedback_.events.size(), 1u);
    EXPECT_EQ(logic_.LastDir, kStartDir);
    EXPECT_EQ(logic_.ImageBuffer, before);
    EXPECT_EQ(feedback_.bufferStatus, kEarlierStatus);
    EXPECT_TRUE(Names().empty());
  }
}

}  // namespace
}  // namespace zelkor::testing
