#include "image_files/image_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>

#include "image_files/file_paths.h"
#include "image_files/in_out_error.h"

namespace zelkor {

namespace {

// Non-blocking so that a pipe or device chosen by mistake cannot hang the window.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK;
// The file being replaced, never truncated on opening: first only to learn that it may be
// written, then to write into it when it has to stay the same file.
constexpr int kExistingFlags = O_WRONLY | O_NONBLOCK;
// O_EXCL: the new content never goes into a file that someone else has just made.
constexpr int kTemporaryFlags = O_WRONLY | O_CREAT | O_EXCL;
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY;
// What a newly made image file gets before the operator's umask.
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 07777;
// Enough of the image's name to tell its temporary file apart, short enough for any name.
constexpr std::size_t kTemporaryNameChars = 64;
// As many links in a row as the kernel itself follows before it calls it a loop.
constexpr int kMaxLinkHops = 40;

// Saving through a symbolic link writes the file the link names, also one that does not
// exist yet, and leaves the link as it is.
std::string SaveTarget(const std::string& path) {
  std::filesystem::path target(path);
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target.string();
    std::error_code error;
    const std::filesystem::path next = std::filesystem::read_symlink(target, error);
    if (error) ThrowFileError(error.value());
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  ThrowFileError(ELOOP);
}

std::string DirectoryPath(const std::string& target) {
  const std::string directory = DirectoryOf(target);
  return directory.empty() ? "." : directory;
}

// The file being replaced, if there is one.
std::optional<struct stat> ExistingFile(FileCalls& calls, const std::string& target) {
  struct stat info {};
  if (calls.Stat(target, info) != 0) {
    if (errno == ENOENT) return std::nullopt;
    ThrowLastFileError();
  }
  if (S_ISDIR(info.st_mode)) ThrowFileError(EISDIR);
  // A device or pipe must not be replaced by a plain file: access denied, with what it is.
  if (!S_ISREG(info.st_mode)) {
    throw InOutError(InOutCodeFor(EACCES), EACCES, FileKindOf(info.st_mode));
  }
  // A file the operator may not write stays protected, although the directory would let
  // the new file take its place.
  const OpenFile writable(calls, target, kExistingFlags);
  return info;
}

// A rename puts a new file in the old one's place. It may do so only when that loses
// nothing the old file carries besides its bytes and permissions; the owner is checked
// when the new file is made.
bool RenameKeepsAllOf(FileCalls& calls, const std::string& target, const struct stat& old) {
  // The other names would go on holding the old image.
  if (old.st_nlink != 1) return false;
  // Access lists are extended attributes too; when they cannot be listed, assume some.
  const ssize_t attributes = calls.ListXattr(target);
  if (attributes > 0 || (attributes < 0 && errno != ENOTSUP)) return false;
  // The file may be writable where its directory takes no new names.
  return calls.Access(DirectoryPath(target), W_OK | X_OK) == 0;
}

std::string TemporaryPathFor(const std::string& target) {
  std::random_device entropy;
  const std::uint64_t tag = (std::uint64_t{entropy()} << 32) ^ entropy() ^ ::getpid();
  return DirectoryOf(target) + "." + FileNameOf(target).substr(0, kTemporaryNameChars) + "." +
         std::to_string(tag) + ".tmp";
}

// The new content's file beside the target; removed again unless it has taken the target's
// place.
class TemporaryFile {
 public:
  TemporaryFile(FileCalls& calls, const std::string& target)
      : calls_(calls),
        path_(TemporaryPathFor(target)),
        file_(calls, path_, kTemporaryFlags, kNewFileMode) {}
  ~TemporaryFile() {
    if (!placed_) calls_.Unlink(path_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  OpenFile& File() { return file_; }

  void Replace(const std::string& target) {
    if (calls_.Rename(path_, target) != 0) ThrowLastFileError();
    placed_ = true;
  }

 private:
  FileCalls& calls_;
  std::string path_;
  OpenFile file_;
  bool placed_ = false;
};

// A new name lasts a power cut only once its directory is on the disk as well.
void SyncDirectory(FileCalls& calls, const std::string& target) {
  OpenFile directory(calls, DirectoryPath(target), kDirectoryFlags);
  directory.Sync();
  directory.Close();
}

// The old file stays whole until the new one is complete on the disk. False, with nothing
// left behind, when the new file could not be given the old one's owner and group.
bool SaveByRename(FileCalls& calls, const std::string& target, std::span<const std::uint8_t> bytes,
                  const std::optional<struct stat>& old) {
  TemporaryFile temporary(calls, target);
  OpenFile& file = temporary.File();
  if (old) {
    if (!file.TryChangeOwner(old->st_uid, old->st_gid)) return false;
    file.ChangeMode(old->st_mode & kPermissionBits);
  }
  file.WriteAll(bytes.data(), bytes.size());
  file.Sync();
  file.Close();
  temporary.Replace(target);
  SyncDirectory(calls, target);
  return true;
}

// The same file gets the new bytes, so its other names, owner, access lists and attributes
// stay. The room is taken first: a full disk then stops the save before the old image is
// touched.
void SaveInPlace(FileCalls& calls, const std::string& target, std::span<const std::uint8_t> bytes) {
  OpenFile file(calls, target, kExistingFlags);
  const auto length = static_cast<off_t>(bytes.size());
  file.Reserve(length);
  file.WriteAll(bytes.data(), bytes.size());
  file.Truncate(length);
  file.Sync();
  file.Close();
}

}  // namespace

ImageFileReader::ImageFileReader(FileCalls& calls, const std::string& path)
    : file_(calls, path, kReadFlags) {
  const struct stat info = file_.Status();
  // Linux opens a directory for reading; only the read would fail, with a less clear error.
  if (S_ISDIR(info.st_mode)) ThrowFileError(EISDIR);
  size_ = static_cast<std::uint64_t>(info.st_size);
  type_ = info.st_mode & S_IFMT;
}

std::vector<std::uint8_t> ImageFileReader::Read(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  file_.ReadExactly(bytes.data(), bytes.size());
  return bytes;
}

void SaveImageFile(FileCalls& calls, const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string target = SaveTarget(path);
  const std::optional<struct stat> old = ExistingFile(calls, target);
  if (!old || RenameKeepsAllOf(calls, target, *old)) {
    if (SaveByRename(calls, target, bytes, old)) return;
  }
  SaveInPlace(calls, target, bytes);
}

void CheckImageFileSavable(FileCalls& calls, const std::string& path) {
  const std::string target = SaveTarget(path);
  // A file that is there must take the bytes; one that is not must be creatable, which only
  // making it shows (a read-only disk, a full directory, a missing one). It goes again at once.
  if (!ExistingFile(calls, target)) const TemporaryFile probe(calls, target);
}

}  // namespace zelkor
