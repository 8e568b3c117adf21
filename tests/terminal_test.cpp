// Runs the built program at a pseudo-terminal, as a person at a keyboard
// would: every answer is typed only once its question is on the screen, Enter
// sends a carriage return, and the terminal echoes what is typed. The screen
// (everything the terminal shows, with its "\r\n" line ends read as "\n") is
// then compared with what a person must see.
//
// Every wait is bounded, so a program that stops answering fails the test
// instead of hanging it.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace quorvan::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds WAIT_LIMIT{20000};

const std::string ENTER = "\r";
const std::string END_OF_INPUT = "\x04";  // Control-D
const std::string INTERRUPT = "\x03";     // Control-C

// The program at the slave side of a pseudo-terminal whose settings are those
// of an ordinary terminal: line editing, echo (control characters as ^X),
// signals from the keyboard, CR typed as LF and LF shown as CR LF.
class Terminal {
 public:
  Terminal() : workdir_(make_temp_dir()) {
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) return;
    termios settings{};
    ::tcgetattr(slave, &settings);
    settings.c_iflag |= ICRNL;
    settings.c_oflag |= OPOST | ONLCR;
    settings.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ISIG | IEXTEN;
    ::tcsetattr(slave, TCSANOW, &settings);

    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(master_);
      if (::login_tty(slave) != 0 || ::chdir(workdir_.c_str()) != 0) ::_exit(250);
      const char* binary = QUORVAN_BINARY;
      ::execl(binary, binary, static_cast<char*>(nullptr));
      ::_exit(251);
    }
    ::close(slave);
  }

  ~Terminal() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    ::rmdir(workdir_.c_str());
  }

  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool started() const { return master_ >= 0 && pid_ > 0; }

  // Reads the screen until `text` appears after the place where the last
  // wait ended; false when it has not appeared within the wait limit or the
  // program has closed the terminal first.
  bool wait_for(const std::string& text) {
    const auto deadline = Clock::now() + WAIT_LIMIT;
    while (true) {
      const std::size_t found = screen().find(text, seen_);
      if (found != std::string::npos) {
        seen_ = found + text.size();
        return true;
      }
      if (!read_more(deadline)) return false;
    }
  }

  // Types `keys` at the keyboard.
  void type(const std::string& keys) {
    const ssize_t written = ::write(master_, keys.data(), keys.size());
    ASSERT_EQ(written, static_cast<ssize_t>(keys.size()));
  }

  // Waits for `prompt` and then types `keys`: an answer is typed only when
  // its question can be seen.
  void answer(const std::string& prompt, const std::string& keys) {
    ASSERT_TRUE(wait_for(prompt)) << "never shown: \"" << prompt << "\"\nscreen:\n" << screen();
    type(keys);
  }

  // Reads the rest of the screen and the exit status; -1 when the program has
  // not ended within the wait limit (it is then killed).
  int exit_status() {
    const auto deadline = Clock::now() + WAIT_LIMIT;
    while (read_more(deadline)) {
    }
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) return -1;
      std::this_thread::sleep_for(milliseconds(5));
    }
    exited_ = true;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
  }

  // Everything the terminal has shown, with each "\r\n" read as "\n".
  std::string screen() const {
    std::string text;
    for (std::size_t i = 0; i < raw_.size(); ++i) {
      if (raw_[i] == '\r' && i + 1 < raw_.size() && raw_[i + 1] == '\n') continue;
      text.push_back(raw_[i]);
    }
    return text;
  }

  // The screen from the first showing of `text` on.
  std::string screen_from(const std::string& text) const {
    const std::string all = screen();
    const std::size_t start = all.find(text);
    return start == std::string::npos ? "" : all.substr(start);
  }

 private:
  // Appends what the terminal shows next; false at the deadline or once the
  // program has closed the terminal (the master then reads EIO or EOF).
  bool read_more(Clock::time_point deadline) {
    while (true) {
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd ready{master_, POLLIN, 0};
      const int polled = ::poll(&ready, 1, static_cast<int>(left));
      if (polled < 0 && errno == EINTR) continue;
      if (polled <= 0) return false;
      char chunk[4096];
      const ssize_t got = ::read(master_, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      raw_.append(chunk, static_cast<std::size_t>(got));
      return true;
    }
  }

  std::string workdir_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string raw_;
  std::size_t seen_ = 0;
};

const std::string SAVE_QUESTION = "Do you wish to save the results of this session?  [N]:  ";
const std::string CONTINUE_QUESTION = "Do you wish to continue?  [Y]:  ";

const std::string MODE_MENU =
    "\n\n\n"
    "This program operates in seven modes:\n"
    "\n"
    "    1  --  single factor design\n"
    "    2  --  two factor design\n"
    "    3  --  randomized blocks design\n"
    "    4  --  paired t-test\n"
    "    5  --  generic F\n"
    "    6  --  correlation coefficient\n"
    "    7  --  proportions\n"
    "\n";

// The common questions and the continue question, with an answer refused,
// defaults kept by Enter, and the normal end: each typed answer stands two
// columns after its prompt, a refused one is followed by its prompt on the
// next line, and the last line holds a single blank.
TEST(Terminal, CommonQuestionsAndTheNormalEnd) {
  Terminal terminal;
  ASSERT_TRUE(terminal.started());
  terminal.answer(SAVE_QUESTION, ENTER);
  terminal.answer("Choose a mode [1]:  ", "8" + ENTER);
  terminal.answer("Choose a mode [1]:  ", "4" + ENTER);
  terminal.answer("Enter the level of the test [ .050]:  ", "1" + ENTER);
  terminal.answer("Enter the level of the test [ .050]:  ", ENTER);
  terminal.answer("Enter the required power [ .800]:  ", "0.9" + ENTER);
  terminal.answer("Enter expected difference [0.00]:  ", "1" + ENTER);
  terminal.answer("Enter estimate of standard deviation of difference [0.00]:  ", "2" + ENTER);
  terminal.answer(CONTINUE_QUESTION, "n" + ENTER);
  EXPECT_EQ(terminal.exit_status(), 0);

  const std::string screen = terminal.screen_from(SAVE_QUESTION);
  EXPECT_EQ(screen.substr(0, SAVE_QUESTION.size() + 1 + MODE_MENU.size()), SAVE_QUESTION + "\n" + MODE_MENU);
  const std::string questions =
      "Choose a mode [1]:  8\n"
      "Choose a mode [1]:  4\n"
      "\n"
      "Enter the level of the test [ .050]:  1\n"
      "\n"
      "Enter the level of the test [ .050]:  \n"
      "Enter the required power [ .800]:  0.9\n";
  EXPECT_NE(screen.find(MODE_MENU + questions), std::string::npos) << screen;
  const std::string end = "\n\n\n" + CONTINUE_QUESTION + "n\n \n";
  ASSERT_GE(screen.size(), end.size());
  EXPECT_EQ(screen.substr(screen.size() - end.size()), end) << screen;
}

// The power of mode 7 at a first-group size n1, worked here in closed form:
// the normal approximation with continuity correction at level 0.05.
double two_proportions_power(double n1, double p1, double p2, double r) {
  const double z_alpha = 1.959963984540054;  // upper 2.5 % point of the standard normal
  const double d = std::fabs(p2 - p1);
  const double pooled = (r * p2 + p1) / (r + 1);
  const double c = (r + 1) / (r * d);
  const double effective = n1 - c + c * c / (4 * n1);
  const double x = (z_alpha * std::sqrt((r + 1) * pooled * (1 - pooled)) - d * std::sqrt(r * effective)) /
                   std::sqrt(r * p1 * (1 - p1) + p2 * (1 - p2));
  return 0.5 * std::erfc(x / std::sqrt(2.0));
}

// Replaces the five decimals of every power printed at the end of a row
// (".ddddd" before a line end) by "#####" and returns the powers in order.
std::vector<double> mask_powers(std::string& screen) {
  constexpr std::size_t DECIMALS = 5;
  std::vector<double> powers;
  for (std::size_t point = screen.find('.'); point != std::string::npos; point = screen.find('.', point + 1)) {
    const std::size_t line_end = point + 1 + DECIMALS;
    if (line_end >= screen.size() || screen[line_end] != '\n') continue;
    const std::string digits = screen.substr(point + 1, DECIMALS);
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    powers.push_back(std::stod("0." + digits));
    screen.replace(point + 1, DECIMALS, std::string(DECIMALS, '#'));
  }
  return powers;
}

// Two whole rounds as a person sees them: mode 7 with a power target (a table
// of one row), then, with every earlier answer offered again, mode 6 with a
// size range from 10 to 30 by 10.
TEST(Terminal, RoundsOfBothKindsOfTable) {
  Terminal terminal;
  ASSERT_TRUE(terminal.started());
  terminal.answer(SAVE_QUESTION, ENTER);
  terminal.answer("Choose a mode [1]:  ", "7" + ENTER);
  terminal.answer("Enter the level of the test [ .050]:  ", ENTER);
  terminal.answer("Enter the required power [ .800]:  ", ENTER);
  terminal.answer("the alternative to equality [ .000]:  ", ".5" + ENTER);
  terminal.answer("the alternative to equality [ .000]:  ", ".7" + ENTER);
  terminal.answer("Enter the ratio of sample sizes, group 2 to group 1 [ 1.00]:  ", ENTER);
  terminal.answer(CONTINUE_QUESTION, ENTER);
  terminal.answer("Choose a mode [7]:  ", "6" + ENTER);
  terminal.answer("Enter the level of the test [ .050]:  ", ENTER);
  terminal.answer("Enter the required power [ .800]:  ", "10" + ENTER);
  terminal.answer("Enter the largest sample size to be considered:  ", "30" + ENTER);
  terminal.answer("Enter increment:  ", "10" + ENTER);
  terminal.answer("at the alternative [ .000]:  ", ".5" + ENTER);
  terminal.answer(CONTINUE_QUESTION, "n" + ENTER);
  EXPECT_EQ(terminal.exit_status(), 0);

  std::string screen = terminal.screen_from("Choose a mode [1]:  ");
  const std::vector<double> powers = mask_powers(screen);
  const std::string expected =
      "Choose a mode [1]:  7\n"
      "\n"
      "Enter the level of the test [ .050]:  \n"
      "Enter the required power [ .800]:  \n"
      "\n"
      "Enter the first proportion under\n"
      "   the alternative to equality [ .000]:  .5\n"
      "\n"
      "Enter the second proportion under\n"
      "   the alternative to equality [ .000]:  .7\n"
      "\n"
      "Enter the ratio of sample sizes, group 2 to group 1 [ 1.00]:  \n"
      "\n"
      "\n"
      "     GROUP      GROUP\n"
      "       1          2      POWER\n"
      "\n"
      "      103        103     .#####\n"
      "\n\n\n" +
      CONTINUE_QUESTION + "\n" + MODE_MENU +
      "Choose a mode [7]:  6\n"
      "\n"
      "Enter the level of the test [ .050]:  \n"
      "Enter the required power [ .800]:  10\n"
      "Power calculations will start with a sample size of:    10\n"
      "Enter the largest sample size to be considered:  30\n"
      "Enter increment:  10\n"
      "\n"
      "Enter the correlation coefficient\n"
      "   at the alternative [ .000]:  .5\n"
      "\n"
      "\n"
      "    SAMPLE\n"
      "     SIZE     POWER\n"
      "  (per cell)\n"
      "\n"
      "      10     .#####\n"
      "      20     .#####\n"
      "      30     .#####\n"
      "\n\n\n" +
      CONTINUE_QUESTION + "n\n \n";
  EXPECT_EQ(screen, expected);

  // Printed to 5 decimals: the closed form within rounding; the correlation
  // powers within the rounding of their 4-decimal worked values.
  ASSERT_EQ(powers.size(), 4U);
  EXPECT_NEAR(powers[0], two_proportions_power(103, 0.5, 0.7, 1), 6e-6);
  EXPECT_NEAR(powers[1], 0.3270, 5.5e-5);
  EXPECT_NEAR(powers[2], 0.6417, 5.5e-5);
  EXPECT_NEAR(powers[3], 0.8277, 5.5e-5);
}

// A typed end-of-input mark at a number question is a refused answer: the
// question is shown again, on a new line since no line end was typed. At a
// letter question it ends the program with status 1 and a message, after
// the question's line has been closed.
TEST(Terminal, EndOfInputMark) {
  Terminal terminal;
  ASSERT_TRUE(terminal.started());
  terminal.answer(SAVE_QUESTION, ENTER);
  terminal.answer("Choose a mode [1]:  ", END_OF_INPUT);
  terminal.answer("Choose a mode [1]:  ", "4" + ENTER);
  terminal.answer("Enter the level of the test [ .050]:  ", END_OF_INPUT);
  terminal.answer("Enter the level of the test [ .050]:  ", ENTER);
  terminal.answer("Enter the required power [ .800]:  ", ENTER);
  terminal.answer("Enter expected difference [0.00]:  ", "1" + ENTER);
  terminal.answer("Enter estimate of standard deviation of difference [0.00]:  ", "2" + ENTER);
  terminal.answer(CONTINUE_QUESTION, END_OF_INPUT);
  EXPECT_EQ(terminal.exit_status(), 1);

  const std::string screen = terminal.screen();
  EXPECT_NE(screen.find("Choose a mode [1]:  \n"
                        "Choose a mode [1]:  4\n"
                        "\n"
                        "Enter the level of the test [ .050]:  \n"
                        "\n"
                        "Enter the level of the test [ .050]:  \n"
                        "Enter the required power [ .800]:  \n"),
            std::string::npos)
      << screen;
  const std::size_t last_question = screen.rfind(CONTINUE_QUESTION);
  ASSERT_NE(last_question, std::string::npos);
  const std::string after = screen.substr(last_question + CONTINUE_QUESTION.size());
  EXPECT_EQ(after.rfind("\nquorvan: ", 0), 0U) << after;
  EXPECT_EQ(after.back(), '\n');
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 2) << after;
}

// An answer ended by end-of-input marks instead of Enter is taken, and the
// cursor still stands after it: the next output starts on a new line.
TEST(Terminal, AnswerEndedByEndOfInputMarks) {
  Terminal terminal;
  ASSERT_TRUE(terminal.started());
  terminal.answer(SAVE_QUESTION, ENTER);
  terminal.answer("Choose a mode [1]:  ", "4" + END_OF_INPUT + END_OF_INPUT);
  terminal.answer("Enter the level of the test [ .050]:  ", ENTER);
  terminal.answer("Enter the required power [ .800]:  ", "0" + END_OF_INPUT + END_OF_INPUT);
  ASSERT_TRUE(terminal.wait_for("Enter expected difference [0.00]:  "));
  const std::string screen = terminal.screen();
  EXPECT_NE(screen.find("Choose a mode [1]:  4\n"
                        "\n"
                        "Enter the level of the test [ .050]:  \n"
                        "Enter the required power [ .800]:  0\n"
                        "Enter expected difference [0.00]:  "),
            std::string::npos)
      << screen;
}

// Control-C at a question ends the program with status 128 + SIGINT, and the
// program closes the question's line. (The terminal's own "^C" echo may come
// before or after that line end.)
TEST(Terminal, InterruptAtAQuestion) {
  Terminal terminal;
  ASSERT_TRUE(terminal.started());
  terminal.answer(SAVE_QUESTION, ENTER);
  terminal.answer("Choose a mode [1]:  ", INTERRUPT);
  EXPECT_EQ(terminal.exit_status(), 128 + SIGINT);
  const std::string screen = terminal.screen();
  const std::string prompt = "Choose a mode [1]:  ";
  const std::size_t last_prompt = screen.rfind(prompt);
  ASSERT_NE(last_prompt, std::string::npos);
  std::string after = screen.substr(last_prompt + prompt.size());
  const std::size_t echo = after.find("^C");
  if (echo != std::string::npos) after.erase(echo, 2);
  EXPECT_EQ(after, "\n") << screen;
}

}  // namespace
}  // namespace quorvan::testing
