#include "plot/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quorvan {
namespace {

// Keeps the temporary name within the 255-byte limit of a file name.
constexpr std::size_t MAX_NAME_IN_TEMP = 200;

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
  throw FileWriteError(FileWriteError::Reason::other, "cannot write " + path + ": " + reason);
}

[[noreturn]] void fail_with_errno(const std::string& path, int error) { fail(path, std::strerror(error)); }

[[noreturn]] void fail_exists(const std::string& path) {
  throw FileWriteError(FileWriteError::Reason::exists, path + " already exists (use --force to replace it)");
}

struct FolderAndName {
  std::string folder;
  std::string name;
};

FolderAndName split_path(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The checks that give the usual failures a clear message before anything is
// created. The steps after them still report what these could not foresee.
void check_target(const std::string& path, const FolderAndName& parts, bool overwrite) {
  if (path.empty()) throw FileWriteError(FileWriteError::Reason::other, "cannot write a file with an empty name");
  if (parts.name.empty()) fail(path, "the path names a folder, not a file");
  struct stat info {};
  if (::stat(parts.folder.c_str(), &info) != 0) {
    if (errno == ENOENT) fail(path, "folder " + parts.folder + " does not exist");
    if (errno == ENOTDIR) fail(path, parts.folder + " is not a folder");
    fail_with_errno(path, errno);
  }
  if (!S_ISDIR(info.st_mode)) fail(path, parts.folder + " is not a folder");
  // The name itself, not what it links to: a link to nothing is a name taken
  // all the same, which link() would find only after the computation.
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) fail_with_errno(path, errno);  // a name too long, a loop of links, no access
    const long longest = ::pathconf(parts.folder.c_str(), _PC_NAME_MAX);
    if (longest > 0 && parts.name.size() > static_cast<std::size_t>(longest)) fail_with_errno(path, ENAMETOOLONG);
    return;
  }
  const bool dangling = S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) != 0;
  if (!dangling && S_ISDIR(info.st_mode)) fail_with_errno(path, EISDIR);
  if (!overwrite) fail_exists(path);
  if (!dangling && !S_ISREG(info.st_mode)) fail(path, "it is not a regular file");  // a link to nothing is replaced itself
}

// The temporary file: open until closed, removed on destruction unless
// released once it has been given the target's name.
class TempFile {
 public:
  TempFile(const std::string& path, const FolderAndName& parts)
      : path_(parts.folder + "/." + parts.name.substr(0, MAX_NAME_IN_TEMP) + ".XXXXXX") {
    fd_ = ::mkstemp(path_.data());
    if (fd_ < 0) fail_with_errno(path, errno);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!released_) ::unlink(path_.c_str());
  }

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Closes the descriptor; returns errno, or 0. An EINTR still closes it on Linux.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result != 0 && errno != EINTR ? errno : 0;
  }
  void release() { released_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool released_ = false;
};

// The mode a newly created file gets: 0666 less the process's umask, which
// can only be read by setting it (and so is set back at once).
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Writes every byte, going on after short writes and interrupted calls.
// Returns errno, or 0.
int write_all(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t written = ::write(fd, content.data() + done, content.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;  // no progress: stop rather than loop
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

// Flushes the folder's entries, so that the new name survives a crash. A
// failure here does not undo the write, which has already taken place.
void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

void write_file_atomically(const std::string& path, const std::string& content, bool overwrite) {
  const FolderAndName parts = split_path(path);
  check_target(path, parts, overwrite);

  TempFile temp(path, parts);
  if (::fchmod(temp.fd(), new_file_mode()) != 0) fail_with_errno(path, errno);
  if (const int error = write_all(temp.fd(), content); error != 0) fail_with_errno(path, error);
  if (::fsync(temp.fd()) != 0) fail_with_errno(path, errno);
  if (const int error = temp.close(); error != 0) fail_with_errno(path, error);

  if (overwrite) {
    if (::rename(temp.path().c_str(), path.c_str()) != 0) fail_with_errno(path, errno);
    temp.release();
  } else if (::link(temp.path().c_str(), path.c_str()) != 0) {
    if (errno == EEXIST) fail_exists(path);
    fail_with_errno(path, errno);
  }
  // After link() the temporary name is removed by TempFile's destructor.
  sync_folder(parts.folder);
}

void check_file_target(const std::string& path, bool overwrite) {
  const FolderAndName parts = split_path(path);
  check_target(path, parts, overwrite);
  if (::access(parts.folder.c_str(), W_OK | X_OK) != 0) fail_with_errno(path, errno);
}

}  // namespace quorvan
