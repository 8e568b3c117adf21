// Standard input that misbehaves: a terminal that hangs up (its reads fail
// with EIO) must end the program instead of showing the prompt for ever, and
// a non-blocking descriptor with no answer typed yet must be waited on, not
// taken for the end of input.
#include <fcntl.h>
#include <stdlib.h>

#include <string>

#include "support/child_process.h"
#include "support/test_support.h"

namespace quorvan::testing {
namespace {

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(HostileInput, TerminalThatHangsUpEndsTheProgram) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ChildProcess quorvan(make_temp_dir(), {}, -1, terminal);
  ::close(terminal);
  ASSERT_TRUE(quorvan.started());

  ASSERT_EQ(::write(master, "n\n", 2), 2);
  ASSERT_TRUE(quorvan.read_output_until([](const std::string& out) { return ends_with(out, "Choose a mode [1]:  "); }, 20));
  ::close(master);  // the terminal hangs up: its reads now fail

  EXPECT_EQ(quorvan.wait_for_exit(10), 1) << "still running; output so far: " << quorvan.output().size() << " bytes";
  EXPECT_LT(quorvan.output().size(), 10000U);
  EXPECT_TRUE(ends_with(quorvan.output(), "Choose a mode [1]:  \n"));
  EXPECT_EQ(quorvan.errors().rfind("quorvan: ", 0), 0U);
  EXPECT_EQ(quorvan.errors().find('\n'), quorvan.errors().size() - 1) << "more than one message";
}

TEST(HostileInput, NonBlockingInputIsWaitedOn) {
  int answers[2];
  ASSERT_EQ(::pipe(answers), 0);
  ASSERT_EQ(::fcntl(answers[0], F_SETFL, O_NONBLOCK), 0);
  ChildProcess quorvan(make_temp_dir(), {}, -1, answers[0]);
  ::close(answers[0]);
  ASSERT_TRUE(quorvan.started());

  ASSERT_TRUE(quorvan.read_output_until([](const std::string& out) { return ends_with(out, "[N]:  "); }, 20));
  // Nothing is typed for a while: the program must still be waiting.
  ASSERT_FALSE(quorvan.read_output_until([](const std::string& out) { return !ends_with(out, "[N]:  "); }, 0.5))
      << quorvan.output().substr(quorvan.output().size() - 200);
  const std::string session = "n\n7\n\n\n0.5\n0.7\n1\nn\n";
  ASSERT_EQ(::write(answers[1], session.data(), session.size()), static_cast<ssize_t>(session.size()));
  ::close(answers[1]);
  EXPECT_EQ(quorvan.wait_for_exit(20), 0) << quorvan.errors();
  EXPECT_TRUE(ends_with(quorvan.output(), " \n"));
}

}  // namespace
}  // namespace quorvan::testing
