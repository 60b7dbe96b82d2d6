// What the operator reads for each failure of the operating system, and what a save does to
// the file it replaces besides its bytes.
#include "image_files/image_file.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "failing_file_calls.h"
#include "image_files/in_out_error.h"

namespace zelkor::testing {
namespace {

// An errno value and the text InOutErrorText must give for the code InOutCodeFor makes of it.
// Several errno values share one text.
struct ErrnoCase {
  int err;
  const char* text;
};

// Numbers that are the platform's own codes must not leak through with the wrong meaning:
// EIO is 5, which would read "File access denied".
const ErrnoCase kErrnoCases[] = {
    {ENOENT, "File not found"},      {ENAMETOOLONG, "Invalid filename"},
    {ENOTDIR, "Invalid filename"},   {ELOOP, "Invalid filename"},
    {EINVAL, "Invalid filename"},    {EMFILE, "Too many open files"},
    {ENFILE, "Too many open files"}, {EACCES, "File access denied"},
    {EPERM, "File access denied"},   {EROFS, "File access denied"},
    {EISDIR, "File access denied"},  {ETXTBSY, "File access denied"},
    {ENOSPC, "Disk full"},           {EDQUOT, "Disk full"},
    {EIO, "I/O error 31"},           {EINTR, "I/O error 31"},
    {ESRCH, "I/O error 31"},         {ENETDOWN, "I/O error 31"},
    {ENETUNREACH, "I/O error 31"},   {EXDEV, "I/O error 18"},
    {ESTALE, "I/O error 116"},       {EFBIG, "I/O error 27"},
};

TEST(InOutCodeFor, EachErrnoGivesItsText) {
  for (const ErrnoCase& c : kErrnoCases) {
    // Each errno passes through both functions in turn, and a failure names the errno so the wrong
    // row is easy to find.
    EXPECT_EQ(InOutErrorText(InOutCodeFor(c.err)), c.text) << "errno " << c.err;
  }
}

TEST(InOutCodeFor, EveryOtherErrnoShowsItsNumber) {
  std::set<int> listed;
  for (const ErrnoCase& c : kErrnoCases) listed.insert(c.err);
  for (int err = 1; err < 200; ++err) {
    // Listed values are skipped because their text can differ from their own number: EIO is shown
    // as "I/O error 31".
    if (listed.count(err) != 0) continue;
    // Every errno from 1 to 199 not in the table must show its own number, for example "I/O error
    // 200" would be the form for 200.
    EXPECT_EQ(InOutErrorText(InOutCodeFor(err)), "I/O error " + std::to_string(err));
  }
}

class SaveImageFileTest : public TempDirTest {
 protected:
  struct stat StatOf(const std::string& name) const {
    struct stat info {};
    // ASSERT_* cannot be used in a function that returns a value, so a failed stat is only
    // recorded and the zero-filled info is returned.
    EXPECT_EQ(::stat(PathOf(name).c_str(), &info), 0) << name;
    return info;
  }

  // The error text the save ended with, or "" when it succeeded.
  std::string SaveReporting(const std::string& name, const std::vector<std::uint8_t>& bytes,
                            FileCalls& calls) {
    try {
      SaveImageFile(calls, PathOf(name), bytes);
    } catch (const InOutError& error) {
      // Only InOutError is caught; any other exception leaves the test.
      return error.what();
    }
    return "";
  }
};

// The calls from the first of first onwards, to compare a stretch of the log.
std::vector<std::string> From(const std::vector<std::string>& log, const std::string& first) {
  // When first is missing, find returns end and the result is empty, so the comparison fails
  // instead of reading past the log.
  return {std::find(log.begin(), log.end(), first), log.end()};
}

// Writes to the same file: room, every byte, the length, the disk. "write" is collapsed.
std::vector<std::string> Collapsed(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const auto& call : log) {
    // Only back-to-back "write" entries merge, so a call logged between two writes still shows up
    // as its own entry.
    if (call == "write" && !out.empty() && out.back() == "write") continue;
    out.push_back(call);
  }
  return out;
}

TEST_F(SaveImageFileTest, ReplacingByRenameSyncsTheDirectoryAfterwards) {
  WriteFile("image.bin", Pattern(70000, 1));
  const ino_t oldInode = StatOf("image.bin").st_ino;
  FailingFileCalls calls;

  // No call is set to fail here; calls serves to record the order of the save's system calls.
  ASSERT_EQ(SaveReporting("image.bin", Pattern(32768, 2), calls), "");

  EXPECT_EQ(ReadFile("image.bin"), Pattern(32768, 2));
  // A new inode shows the bytes went to a new file renamed over the old one.
  EXPECT_NE(StatOf("image.bin").st_ino, oldInode);
  // One name left means no temporary file stays behind.
  EXPECT_EQ(Names(), std::vector<std::string>{"image.bin"});
  // The directory's own name: what follows its path's last slash, nothing.
  EXPECT_EQ(From(calls.log, "rename"),
            (std::vector<std::string>{"rename", "open ", "fsync", "close"}));
}

// Whatever a new file would lose, the old one is written in place and stays the same file.
TEST_F(SaveImageFileTest, WhatARenameWouldLoseKeepsTheSameFile) {
  struct Case {
    const char* what;
    // The call FailingFileCalls makes fail, and the errno it reports.
    Call call;
    int err;
  };
  // ListXattr with err 0 reports attributes present.
  const Case cases[] = {
      {"owner or group cannot be given", Call::Fchown, EPERM},
      {"access list or extended attribute", Call::ListXattr, 0},
      {"attributes cannot be listed", Call::ListXattr, EIO},
      {"directory takes no new names", Call::Access, EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh 70000-byte file, longer than the 32768 bytes saved, so a stale
    // tail would show.
    WriteFile("image.bin", Pattern(70000, 3));
    const ino_t oldInode = StatOf("image.bin").st_ino;
    FailingFileCalls calls;
    calls.failing = c.call;
    calls.err = c.err;

    ASSERT_EQ(SaveReporting("image.bin", Pattern(32768, 4), calls), "");

    EXPECT_EQ(ReadFile("image.bin"), Pattern(32768, 4));
    // The same inode shows the save wrote into the old file instead of renaming a new one over it.
    EXPECT_EQ(StatOf("image.bin").st_ino, oldInode);
    EXPECT_EQ(Names(), std::vector<std::string>{"image.bin"});
    EXPECT_EQ(std::count(calls.log.begin(), calls.log.end(), "rename"), 0);
    // ftruncate must follow the writes: without it, bytes 32768 to 69999 of the old image would
    // stay.
    EXPECT_EQ(Collapsed(From(calls.log, "fallocate")),
              (std::vector<std::string>{"fallocate", "write", "ftruncate", "fsync", "close"}));
  }
}

TEST_F(SaveImageFileTest, BothNamesOfAFileGetTheNewImage) {
  WriteFile("a.bin", Pattern(70000, 5));
  // b.bin is a second name for the same inode; a rename over a.bin would leave b.bin with the old
  // bytes.
  std::filesystem::create_hard_link(dir_ / "a.bin", dir_ / "b.bin");

  SaveImageFile(files_, PathOf("a.bin"), Pattern(65536, 6));

  EXPECT_EQ(ReadFile("a.bin"), Pattern(65536, 6));
  EXPECT_EQ(ReadFile("b.bin"), Pattern(65536, 6));
  EXPECT_EQ(StatOf("a.bin").st_ino, StatOf("b.bin").st_ino);
  // A link count of 2 shows neither name was replaced by a new file.
  EXPECT_EQ(StatOf("a.bin").st_nlink, 2u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.bin", "b.bin"}));
}

TEST_F(SaveImageFileTest, ExtendedAttributesStay) {
  WriteFile("image.bin", Pattern(100, 7));
  const char value[] = "board 3";
  // The value is stored with its terminating NUL, 8 bytes in all, which the length check and STREQ
  // below rely on.
  if (::setxattr(PathOf("image.bin").c_str(), "user.zelkor", value, sizeof value, 0) != 0) {
    GTEST_SKIP() << "this file system keeps no user attributes: " << std::strerror(errno);
  }

  SaveImageFile(files_, PathOf("image.bin"), Pattern(32768, 8));

  char read[sizeof value] = {};
  EXPECT_EQ(::getxattr(PathOf("image.bin").c_str(), "user.zelkor", read, sizeof read),
            static_cast<ssize_t>(sizeof value));
  EXPECT_STREQ(read, value);
  EXPECT_EQ(ReadFile("image.bin"), Pattern(32768, 8));
}

TEST_F(SaveImageFileTest, AnotherUsersFileKeepsItsOwnerAndGroup) {
  WriteFile("image.bin", Pattern(100, 9));
  constexpr uid_t kOwner = 4242;
  constexpr gid_t kGroup = 4343;
  // Giving a file to another owner takes privilege, so without it the test is skipped.
  if (::chown(PathOf("image.bin").c_str(), kOwner, kGroup) != 0) {
    GTEST_SKIP() << "only the superuser can give the file away: " << std::strerror(errno);
  }

  SaveImageFile(files_, PathOf("image.bin"), Pattern(32768, 10));

  EXPECT_EQ(StatOf("image.bin").st_uid, kOwner);
  EXPECT_EQ(StatOf("image.bin").st_gid, kGroup);
  EXPECT_EQ(ReadFile("image.bin"), Pattern(32768, 10));
}

// The operator who may write the file but not its directory: as root the save runs in a
// child that has given up its rights, since root writes into any directory.
TEST_F(SaveImageFileTest, WritableFileInAReadOnlyDirectoryIsSaved) {
  constexpr uid_t kNobody = 65534;
  WriteFile("image.bin", Pattern(70000, 11));
  // The file is writable by anyone but the directory takes no new entries, so a save must work in
  // place.
  ASSERT_EQ(::chmod(PathOf("image.bin").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
  // The save's InOutError code, or 0, becomes the result, so it can also travel back from a child
  // as its exit status.
  const auto save = [&] {
    try {
      SaveImageFile(files_, PathOf("image.bin"), Pattern(65536, 12));
    } catch (const InOutError& error) {
      return error.Code();
    }
    return 0;
  };

  int result = 0;
  if (::geteuid() != 0) {
    result = save();
  } else {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The group must be given up before the user id: after setresuid leaves root, setresgid is no
    // longer permitted. The geteuid check makes sure root is really gone, and _exit ends the child
    // without running the parent's test teardown.
    if (child == 0) {
      // 99: the rights could not be given up.
      if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
          ::setresuid(kNobody, kNobody, kNobody) != 0 || ::geteuid() == 0) {
        ::_exit(99);
      }
      ::_exit(save());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    result = WEXITSTATUS(status);
    // The directory is made writable again before skipping, so the fixture can remove its
    // contents.
    if (result == 99) {
      ::chmod(dir_.c_str(), 0755);
      GTEST_SKIP() << "running as root and unable to give up root's rights";
    }
  }
  ::chmod(dir_.c_str(), 0755);

  // On failure, InOutErrorText turns the code back into the words the operator would read.
  EXPECT_EQ(result, 0) << InOutErrorText(result);
  EXPECT_EQ(ReadFile("image.bin"), Pattern(65536, 12));
  EXPECT_EQ(Names(), std::vector<std::string>{"image.bin"});
}

TEST_F(SaveImageFileTest, ReplacedFileKeepsItsPermissions) {
  WriteFile("image.bin", Pattern(10, 1));
  ASSERT_EQ(::chmod(PathOf("image.bin").c_str(), 0640), 0);

  SaveImageFile(files_, PathOf("image.bin"), Pattern(32768, 2));

  struct stat info {};
  ASSERT_EQ(::stat(PathOf("image.bin").c_str(), &info), 0);
  // 07777 keeps the permission, set-id and sticky bits and drops the bits that give the file's
  // type.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile("image.bin"), Pattern(32768, 2));
}

TEST_F(SaveImageFileTest, NewFileFollowsTheUmask) {
  // umask is process-wide, so the old mask is restored right after the save.
  const mode_t saved = ::umask(022);
  SaveImageFile(files_, PathOf("new.bin"), Pattern(16, 3));
  ::umask(saved);

  struct stat info {};
  ASSERT_EQ(::stat(PathOf("new.bin").c_str(), &info), 0);
  // Under umask 022, 0644 means owner read-write and everyone read, with no execute bits.
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(SaveImageFileTest, SaveThroughALinkReplacesTheFileItPointsTo) {
  WriteFile("real.bin", Pattern(100, 4));
  std::filesystem::create_symlink("real.bin", dir_ / "link.bin");

  SaveImageFile(files_, PathOf("link.bin"), Pattern(64, 5));

  // The link itself stays a link; only the file it points to gets the bytes.
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.bin"));
  EXPECT_EQ(ReadFile("real.bin"), Pattern(64, 5));
  EXPECT_EQ(Names(), (std::vector<std::string>{"link.bin", "real.bin"}));
}

TEST_F(SaveImageFileTest, SaveThroughADanglingLinkCreatesTheFileItNames) {
  std::filesystem::create_directory(dir_ / "images");
  // A relative link resolves from the link's own directory, so images/chip.bin is created inside
  // dir_.
  std::filesystem::create_symlink("images/chip.bin", dir_ / "link.bin");
  // A chain of links, the last one absolute, ends at the same kind of missing file.
  std::filesystem::create_symlink(dir_ / "images" / "far.bin", dir_ / "images" / "hop.bin");
  std::filesystem::create_symlink("images/hop.bin", dir_ / "chain.bin");

  SaveImageFile(files_, PathOf("link.bin"), Pattern(64, 13));
  SaveImageFile(files_, PathOf("chain.bin"), Pattern(64, 14));

  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.bin"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "chain.bin"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "images" / "hop.bin"));
  EXPECT_EQ(ReadFile("images/chip.bin"), Pattern(64, 13));
  EXPECT_EQ(ReadFile("images/far.bin"), Pattern(64, 14));
  // No regular file appears at either link's name; the new files exist only inside images.
  EXPECT_EQ(Names(), (std::vector<std::string>{"chain.bin", "images", "link.bin"}));
}

TEST_F(SaveImageFileTest, ALinkThatCannotBeFollowedSaysWhy) {
  struct Case {
    const char* link;
    const char* pointsTo;
    const char* error;
  };
  const Case cases[] = {
      {"nowhere.bin", "missing/chip.bin", "File not found"},
      {"loop.bin", "loop.bin", "Invalid filename"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    std::filesystem::create_symlink(c.pointsTo, dir_ / c.link);
    try {
      SaveImageFile(files_, PathOf(c.link), Pattern(64, 15));
      // ADD_FAILURE lets the checks and the removal below still run.
      ADD_FAILURE() << "saved";
    } catch (const InOutError& error) {
      EXPECT_STREQ(error.what(), c.error);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / c.link));
    EXPECT_EQ(Names(), std::vector<std::string>{c.link});
    // Removing the link leaves the directory empty for the next case's Names check.
    std::filesystem::remove(dir_ / c.link);
  }
}

TEST_F(SaveImageFileTest, DeviceIsNotReplacedByAFile) {
  // A named pipe stands in for a device: something that is not a plain file.
  ASSERT_EQ(::mkfifo(PathOf("pipe.bin").c_str(), 0600), 0);
  try {
    SaveImageFile(files_, PathOf("pipe.bin"), Pattern(16, 6));
    ADD_FAILURE() << "saved onto a pipe";
  } catch (const InOutError& error) {
    EXPECT_STREQ(error.what(), "File access denied") << "the window's text stays";
    // What the file is, for the command line to say instead of "permission denied".
    EXPECT_EQ(error.Refused(), FileKind::NamedPipe);
    // EACCES is the errno the text "File access denied" stands for in the table above.
    EXPECT_EQ(error.SystemError(), EACCES);
  }
  // The pipe stays a pipe, so the save replaced nothing.
  EXPECT_TRUE(std::filesystem::is_fifo(dir_ / "pipe.bin"));
  EXPECT_EQ(Names(), std::vector<std::string>{"pipe.bin"});
}

}  // namespace
}  // namespace zelkor::testing

namespace zelkor::testing {
namespace {

class SavableTest : public TempDirTest {
 protected:
  // The system error the check meets at path, 0 when saving there would work.
  int ErrorAt(const std::string& path) {
    try {
      CheckImageFileSavable(files_, path);
    } catch (const InOutError& error) {
      // The errno of the refusal, not the program's code, so cases compare against errno
      // constants.
      return error.SystemError();
    }
    return 0;
  }
};

TEST_F(SavableTest, SaysWhatSavingWouldMeetAndLeavesNothingBehind) {
  WriteFile("old.bin", {1, 2, 3});
  // Two links pointing at each other make a loop, so following loop-a ends in ELOOP.
  std::filesystem::create_symlink("loop-b", dir_ / "loop-a");
  std::filesystem::create_symlink("loop-a", dir_ / "loop-b");
  const std::pair<std::string, int> cases[] = {
      {PathOf("new.bin"), 0},    {PathOf("old.bin"), 0},
      {dir_.string(), EISDIR},   {PathOf("missing/new.bin"), ENOENT},
      {PathOf("loop-a"), ELOOP},
  };
  for (const auto& [path, error] : cases) EXPECT_EQ(ErrorAt(path), error) << path;
  EXPECT_EQ(ReadFile("old.bin"), (std::vector<std::uint8_t>{1, 2, 3}));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++entries;
  // Three entries show the check created no file at new.bin and left nothing else in the
  // directory.
  EXPECT_EQ(entries, 3u) << "old.bin and the two links only";
}

}  // namespace
}  // namespace zelkor::testing
