// Writing a file whole or not at all: the content arrives whole, an existing
// file is kept unless it is to be replaced, every failure gives one clear
// message, and no failure leaves a temporary file or a half-written target.
#include "plot/atomic_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "support/test_support.h"

namespace quorvan::testing {
namespace {

// Bytes of every value, NULs and line ends among them, over several blocks.
std::string sample_content(std::size_t size) {
  std::string content(size, '\0');
  for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 7 + i / 256) % 256);
  return content;
}

class AtomicFile : public ::testing::Test {
 protected:
  std::string dir = make_temp_dir();
  std::string target = dir + "/plot.svg";

  void TearDown() override { std::filesystem::remove_all(dir); }

  // Expects the write to fail with `reason` and exactly `message`, leaving
  // the folder's names as they were; and, unless the failure can only show
  // when the file is put in place, the check up front to fail alike.
  void expect_failure(const std::string& path, bool overwrite, FileWriteError::Reason reason,
                      const std::string& message, bool seen_up_front = true) {
    const std::set<std::string> before = names_in(dir);
    if (seen_up_front) {
      try {
        check_file_target(path, overwrite);
        ADD_FAILURE() << "the check up front passes " << path;
      } catch (const FileWriteError& error) {
        EXPECT_EQ(error.reason(), reason);
        EXPECT_EQ(std::string(error.what()), message);
      }
    }
    try {
      write_file_atomically(path, "new content", overwrite);
      ADD_FAILURE() << "no failure for " << path;
    } catch (const FileWriteError& error) {
      EXPECT_EQ(error.reason(), reason);
      EXPECT_EQ(std::string(error.what()), message);
    }
    EXPECT_EQ(names_in(dir), before);
  }
};

TEST_F(AtomicFile, WritesTheWholeContentToANewFile) {
  const mode_t previous_mask = ::umask(022);
  const std::string content = sample_content(3'000'000);
  write_file_atomically(target, content, false);
  ::umask(previous_mask);

  EXPECT_EQ(read_file(target), content);
  EXPECT_EQ(names_in(dir), std::set<std::string>{"plot.svg"});
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u) << "0666 less the umask, not mkstemp's 0600";
}

TEST_F(AtomicFile, WritesAnEmptyFileAndARelativePath) {
  char* cwd = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  write_file_atomically("empty.svg", "", false);
  ASSERT_EQ(::chdir(cwd), 0);
  std::free(cwd);
  EXPECT_TRUE(file_exists(dir + "/empty.svg"));
  EXPECT_EQ(read_file(dir + "/empty.svg"), "");
  EXPECT_EQ(names_in(dir), std::set<std::string>{"empty.svg"});
}

// A name near the 255-byte limit still leaves room for the temporary name.
TEST_F(AtomicFile, WritesUnderALongName) {
  const std::string name = std::string(250, 'p') + ".svg";
  write_file_atomically(dir + "/" + name, "long", false);
  EXPECT_EQ(read_file(dir + "/" + name), "long");
  EXPECT_EQ(names_in(dir), std::set<std::string>{name});
}

TEST_F(AtomicFile, KeepsAnExistingFileUnlessToldToReplaceIt) {
  EXPECT_NO_THROW(check_file_target(target, false));
  EXPECT_TRUE(names_in(dir).empty()) << "the check up front creates nothing";
  write_file(target, "old content");
  EXPECT_NO_THROW(check_file_target(target, true));
  expect_failure(target, false, FileWriteError::Reason::exists, target + " already exists (use --force to replace it)");
  EXPECT_EQ(read_file(target), "old content");

  write_file_atomically(target, "new content", true);
  EXPECT_EQ(read_file(target), "new content");
  EXPECT_EQ(names_in(dir), std::set<std::string>{"plot.svg"});
}

// A name that looks free but is taken: a dangling symbolic link is refused
// up front as link() would refuse it, and replaced itself with --force.
TEST_F(AtomicFile, ADanglingLinkIsANameTaken) {
  ASSERT_EQ(::symlink("nowhere", target.c_str()), 0);
  expect_failure(target, false, FileWriteError::Reason::exists, target + " already exists (use --force to replace it)");
  char link_text[16] = {};
  EXPECT_EQ(::readlink(target.c_str(), link_text, sizeof link_text - 1), 7);
  EXPECT_STREQ(link_text, "nowhere");
  EXPECT_NO_THROW(check_file_target(target, true));
  write_file_atomically(target, "content", true);
  EXPECT_EQ(read_file(target), "content");
}

// A name longer than the folder's limit (255 bytes) fails up front, as the
// write itself would.
TEST_F(AtomicFile, ANameTooLongFailsUpFront) {
  const std::string path = dir + "/" + std::string(300, 'x') + ".svg";
  expect_failure(path, false, FileWriteError::Reason::other, "cannot write " + path + ": File name too long");
}

TEST_F(AtomicFile, PathsThatCannotBeAFile) {
  write_file(dir + "/regular", "a file");
  ASSERT_EQ(::mkdir((dir + "/folder").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0644), 0);
  const struct {
    std::string path;
    bool overwrite;
    std::string message;
  } cases[] = {
      {dir + "/missing/plot.svg", false,
       "cannot write " + dir + "/missing/plot.svg: folder " + dir + "/missing does not exist"},
      {dir + "/missing/deeper/plot.svg", true,
       "cannot write " + dir + "/missing/deeper/plot.svg: folder " + dir + "/missing/deeper does not exist"},
      {dir + "/regular/plot.svg", false,
       "cannot write " + dir + "/regular/plot.svg: " + dir + "/regular is not a folder"},
      {dir + "/regular/sub/plot.svg", true,
       "cannot write " + dir + "/regular/sub/plot.svg: " + dir + "/regular/sub is not a folder"},
      {dir + "/folder", false, "cannot write " + dir + "/folder: Is a directory"},
      {dir + "/folder", true, "cannot write " + dir + "/folder: Is a directory"},
      {dir + "/folder/", true, "cannot write " + dir + "/folder/: the path names a folder, not a file"},
      {dir + "/fifo", true, "cannot write " + dir + "/fifo: it is not a regular file"},
      {"", true, "cannot write a file with an empty name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    expect_failure(c.path, c.overwrite, FileWriteError::Reason::other, c.message);
  }
  EXPECT_EQ(read_file(dir + "/regular"), "a file");
}

TEST_F(AtomicFile, UnwritableFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root, which permission bits do not stop";
  const std::string locked = dir + "/locked";
  ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
  const std::string path = locked + "/plot.svg";
  for (const auto& write : {std::function<void()>([&] { check_file_target(path, false); }),
                            std::function<void()>([&] { write_file_atomically(path, "content", false); })}) {
    try {
      write();
      ADD_FAILURE() << "no failure";
    } catch (const FileWriteError& error) {
      EXPECT_EQ(std::string(error.what()), "cannot write " + locked + "/plot.svg: Permission denied");
    }
  }
  EXPECT_TRUE(names_in(locked).empty());
}

// A write that fails half way (past a file size limit, as on a full disk)
// leaves the file it was to replace as it was, and no temporary file. The
// limit applies only inside the child process that the death test runs.
TEST_F(AtomicFile, FailedWriteLeavesTheOldFileAndNoTemporary) {
  write_file(target, "old content");
  const std::string content = sample_content(200'000);
  const auto write_past_the_limit = [&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{65536, 65536};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      write_file_atomically(target, content, true);
    } catch (const FileWriteError& error) {
      std::fprintf(stderr, "%s\n", error.what());
      std::_Exit(3);
    }
    std::_Exit(0);
  };
  EXPECT_EXIT(write_past_the_limit(), ::testing::ExitedWithCode(3), "cannot write .*/plot.svg: File too large");
  EXPECT_EQ(read_file(target), "old content");
  EXPECT_EQ(names_in(dir), std::set<std::string>{"plot.svg"});
}

}  // namespace
}  // namespace quorvan::testing
