// A terminal that has hung up is the end of input for good: a number
// question must not be asked again for ever. Once the other side of a
// pseudo-terminal is closed, its reads return nothing at once.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dialogue/core/answers.h"
#include "render/console.h"

namespace quorvan {
namespace {

TEST(TerminalHangup, EndsTheInputOfANumberQuestion) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  set_line_source(make_fd_source(terminal));  // a terminal: an end-of-input mark is not final
  ::close(master);

  ::testing::internal::CaptureStderr();
  int status = -1;
  try {
    for (int attempt = 0; attempt < 3; ++attempt) read_number();
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  const std::string message = ::testing::internal::GetCapturedStderr();
  set_line_source(make_string_source(""));
  ::close(terminal);
  close_output();

  EXPECT_EQ(status, 1) << "the question would be asked again for ever";
  EXPECT_EQ(message.rfind("quorvan: ", 0), 0U) << message;
}

}  // namespace
}  // namespace quorvan
