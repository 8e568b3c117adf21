// A write that fails ends the program with status 1 and one message on
// standard error, instead of going on silently: the transcript on a full disk
// (a file size limit stands in for it), and standard output on a full device
// or a pipe nobody reads.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "support/child_process.h"
#include "support/table_lines.h"
#include "support/test_support.h"

namespace quorvan::testing {
namespace {

constexpr rlim_t TRANSCRIPT_LIMIT = 8192;

// The child may write no file beyond TRANSCRIPT_LIMIT bytes; past it a write
// fails with EFBIG instead of raising SIGXFSZ. Standard output is a pipe, which
// the limit does not touch.
void limit_file_size() {
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{TRANSCRIPT_LIMIT, TRANSCRIPT_LIMIT};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

TEST(WriteErrors, FullTranscriptEndsTheProgramWithOneMessage) {
  const std::string workdir = make_temp_dir();
  ChildProcess quorvan(workdir, limit_file_size);
  ASSERT_TRUE(quorvan.started());
  // A table of 2000 rows: about 60000 bytes of transcript.
  quorvan.type("y\ntranscript.txt\n7\n\n1\n2000\n1\n0.5\n0.7\n1\nn\n");
  EXPECT_EQ(quorvan.wait_for_exit(60), 1);
  EXPECT_EQ(quorvan.errors(), "quorvan: cannot write the transcript transcript.txt: File too large\n");

  const std::string& console = quorvan.output();
  ASSERT_FALSE(console.empty());
  EXPECT_EQ(console.back(), '\n');
  EXPECT_EQ(console.find("Do you wish to continue?"), std::string::npos) << "the session went on";
  // The console went no further than the row whose copy failed.
  const std::string transcript = read_file(workdir + "/transcript.txt");
  EXPECT_EQ(transcript.size(), TRANSCRIPT_LIMIT);
  const auto saved = transcript_table_lines(transcript).size();
  const auto shown = console_table_lines(console).size();
  EXPECT_GE(shown, saved);
  EXPECT_LE(shown, saved + 1);
}

TEST(WriteErrors, FullStandardOutputEndsTheProgramWithOneMessage) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  ChildProcess quorvan(make_temp_dir(), {}, full);
  ::close(full);
  ASSERT_TRUE(quorvan.started());
  quorvan.type("n\n7\n\n\n0.5\n0.7\n1\nn\n");
  EXPECT_EQ(quorvan.wait_for_exit(20), 1);
  EXPECT_EQ(quorvan.errors(), "quorvan: cannot write to standard output: No space left on device\n");
}

TEST(WriteErrors, StandardOutputToAClosedPipeEndsTheProgramWithOneMessage) {
  int unread[2];
  ASSERT_EQ(::pipe(unread), 0);
  ::close(unread[0]);
  // With SIGPIPE ignored, as some shells and services start programs, the write fails with EPIPE.
  ChildProcess quorvan(make_temp_dir(), [] { ::signal(SIGPIPE, SIG_IGN); }, unread[1]);
  ::close(unread[1]);
  ASSERT_TRUE(quorvan.started());
  quorvan.type("n\n7\n\n\n0.5\n0.7\n1\nn\n");
  EXPECT_EQ(quorvan.wait_for_exit(20), 1);
  EXPECT_EQ(quorvan.errors(), "quorvan: cannot write to standard output: Broken pipe\n");
}

// Not an error: a standard output left non-blocking by another program, read
// slowly, is waited on until the reader takes more.
TEST(WriteErrors, NonBlockingOutputReadSlowlyIsWaitedOn) {
  int slow[2];
  ASSERT_EQ(::pipe(slow), 0);
  ASSERT_EQ(::fcntl(slow[1], F_SETFL, O_NONBLOCK), 0);
  ChildProcess quorvan(make_temp_dir(), {}, slow[1]);
  ::close(slow[1]);
  ASSERT_TRUE(quorvan.started());
  // About 160000 bytes of table: more than a pipe holds.
  quorvan.type("n\n7\n\n1\n5000\n1\n0.5\n0.7\n1\nn\n");
  ::usleep(500000);
  std::string console;
  char chunk[65536];
  ssize_t got = 0;
  while ((got = ::read(slow[0], chunk, sizeof chunk)) > 0) console.append(chunk, static_cast<std::size_t>(got));
  ::close(slow[0]);
  EXPECT_EQ(quorvan.wait_for_exit(20), 0) << quorvan.errors();
  EXPECT_EQ(console_table_lines(console).size(), 5000U + 2);  // the column heading's two lines and the rows
}

}  // namespace
}  // namespace quorvan::testing
