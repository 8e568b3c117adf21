// The printed powers of the F-test table against an independent computation:
// Boost.Math's noncentral F upper tail beyond Boost's own upper α point of the
// central F. The program is run in the generic F mode, which reaches any df1,
// any df2 = C1·N − C0 and any noncentrality C·N, over size ranges; every
// printed five-decimal power must be within one unit in its last place.
//
// The cases keep df2 below about 1000. The critical value comes from the
// inverse incomplete beta ratio y, which its search finds to an absolute
// accuracy of about 1e-7; F = ((1 − y)/y)·(df2/df1) multiplies that error by
// df2, so for df2 in the tens of thousands and beyond the printed powers drift
// from the exact ones in the fourth and fifth decimals.
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/non_central_f.hpp>

#include <cctype>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace quorvan::testing {
namespace {

struct Case {
  double level;
  double df1;
  double c1;
  double c0;
  double c;  // noncentrality per unit
  int start;
  int largest;
  int increment;
};

const Case CASES[] = {
    // level  df1   C1    C0     C      start largest step
    {0.05, 1, 1, 1, 0.25, 10, 40, 10},      // the paired t-test with d/σ = 0.5
    {0.05, 2, 3, 3, 0.3, 5, 35, 10},        // one-way design, 3 groups
    {0.01, 4, 5, 5, 0.1, 20, 80, 20},       // a stricter level
    {0.1, 10, 2, 0, 0.05, 50, 250, 100},    // a lenient level, df1 = 10
    {0.05, 20, 1, -5, 2, 2, 8, 3},          // df2 barely above df1
    {0.05, 50, 10, 0, 1, 40, 80, 20},       // a large noncentrality and df1
    {0.05, 1, 1, 0, 0.001, 10, 1000, 495},  // power barely above the level
    {0.01, 3, 10, 0, 0.2, 50, 90, 20},      // df2 up to 900
};

// Six significant digits: every value of the table is typed as written there.
std::string number(double x) {
  std::ostringstream text;
  text << x;
  return text.str();
}

// One round of the generic F mode over the case's size range.
std::string round_input(const Case& c) {
  std::string in = "5\n" + number(c.level) + "\n" + std::to_string(c.start) + "\n" + std::to_string(c.largest) + "\n";
  if (c.largest - c.start > 1) in += std::to_string(c.increment) + "\n";
  in += number(c.df1) + "\n" + number(c.c1) + "\n" + number(c.c0) + "\n" + number(c.c) + "\n";
  return in;
}

double boost_power(const Case& c, double n) {
  using namespace boost::math;
  const double df2 = c.c1 * n - c.c0;
  const double critical = quantile(complement(fisher_f(c.df1, df2), c.level));
  return cdf(complement(non_central_f(c.df1, df2, n * c.c), critical));
}

struct Row {
  int size;
  double power;
};

constexpr auto NONE = std::string::npos;

// Blanks, then at least one digit and nothing else.
bool is_padded_whole(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first != NONE && text.find_first_not_of("0123456789", first) == NONE;
}

// Blanks, at most one digit before the point, the point and five decimals.
bool is_padded_power(const std::string& text) {
  const std::size_t point = text.size() - 6;
  if (text[point] != '.' || text.find_first_not_of("0123456789", point + 1) != NONE) return false;
  const std::size_t first = text.find_first_not_of(' ');
  return first == point || (first + 1 == point && std::isdigit(static_cast<unsigned char>(text[first])));
}

// A row on the console: the size in 8 columns, 3 blanks, the power in 8 columns.
bool parse_row(const std::string& line, Row& row) {
  if (line.size() != 19 || line.compare(8, 3, "   ") != 0) return false;
  const std::string size = line.substr(0, 8);
  const std::string power = line.substr(11);
  if (!is_padded_whole(size) || !is_padded_power(power)) return false;
  row = {std::stoi(size), std::stod(power)};
  return true;
}

std::vector<Row> printed_rows(const std::string& out) {
  std::vector<Row> rows;
  std::istringstream lines(out);
  std::string line;
  Row row{};
  while (std::getline(lines, line)) {
    if (parse_row(line, row)) rows.push_back(row);
  }
  return rows;
}

TEST(FTestReference, PrintedPowersAgreeWithBoost) {
  std::string in = "\n";  // no transcript
  for (std::size_t i = 0; i < std::size(CASES); ++i) in += round_input(CASES[i]) + (i + 1 < std::size(CASES) ? "y\n" : "n\n");

  const std::string workdir = make_temp_dir();
  const RunResult run = run_quorvan(in, workdir, {}, 300);
  ::rmdir(workdir.c_str());
  ASSERT_FALSE(run.timed_out);
  ASSERT_EQ(run.status, 0) << run.err;

  const std::vector<Row> rows = printed_rows(run.out);
  std::size_t next = 0;
  for (const Case& c : CASES) {
    for (int n = c.start; n <= c.largest; n += c.increment, ++next) {
      ASSERT_LT(next, rows.size()) << "missing rows";
      EXPECT_EQ(rows[next].size, n);
      const double expected = boost_power(c, n);
      EXPECT_NEAR(rows[next].power, expected, 1.0e-5 + 1e-12)
          << "df1 " << c.df1 << ", df2 " << c.c1 * n - c.c0 << ", noncentrality " << n * c.c << ", level " << c.level;
    }
  }
  EXPECT_EQ(next, rows.size()) << "more rows than the ranges hold";
}

}  // namespace
}  // namespace quorvan::testing
