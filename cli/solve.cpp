#include "cli/solve.h"

#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/numbers.h"
#include "cli/output.h"
#include "cli/request_json.h"
#include "cli/tables.h"
#include "power/detectable_effect.h"

namespace quorvan::cli {
namespace {

std::optional<double> divided(const std::optional<double>& value, double divisor) {
  if (!value) return std::nullopt;
  return *value / divisor;
}

std::optional<double> square_root(const std::optional<double>& value) {
  if (!value) return std::nullopt;
  return std::sqrt(*value);
}

// The number of cells that share a level's (or group's) noncentrality: B in
// the two-way design (λ₁ of a cell is B times that of a level of A), else 1.
double cells_per_level(const Request& r) { return r.test == Test::twoway ? r.levels_b : 1.0; }

std::vector<Measure> f_test_measures(const Request& r) {
  // The design's own noncentrality is what the search finds; the one given here is a placeholder.
  const FTestDesign design = f_test_design(r, 1);
  const std::optional<double> lambda = detectable_noncentrality(design, *r.solve_size, r.solve_power);
  switch (r.test) {
    case Test::paired:
      return {{"d", "mean difference over its standard deviation", square_root(lambda)}};
    case Test::ftest:
      return {{"c", "noncentrality per unit sample size", lambda}};
    default:
      break;
  }
  const std::optional<double> delta = divided(lambda, cells_per_level(r) * r.groups);
  return {{"lambda1", "noncentrality per unit sample size", lambda},
          {"delta", "average squared effect over the error variance", delta},
          {"f", "Cohen's f", square_root(delta)}};
}

// Five significant digits, as the dialogue's general fields show: the
// search's tolerance of 1e-6 leaves them all exact.
std::string five_digits(double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::general, 5);
  return {buffer.data(), result.ptr};
}

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

void write_as_text(const Request& r, const std::vector<Measure>& measures) {
  write_line("Smallest detectable effect: test " + std::string(test_name(r.test)) + ", N = " +
             std::to_string(*r.solve_size) + ", power " + shortest(r.solve_power) + ", level " + shortest(r.level));
  for (const Measure& m : measures) {
    const std::string value = m.value ? five_digits(*m.value) : "none";
    write_line("  " + padded(m.name, 9) + padded(value, 13) + m.meaning);
  }
  for (const Measure& m : measures) {
    if (!m.value) {
      write_line("  none: no effect reaches that power at this size");
      return;
    }
  }
}

void write_as_csv(const Request& r, const std::vector<Measure>& measures) {
  std::string header = "n,power";
  std::string line = std::to_string(*r.solve_size) + "," + shortest(r.solve_power);
  for (const Measure& m : measures) {
    header += std::string(",") + m.name;
    line += "," + (m.value ? shortest(*m.value) : std::string());
  }
  write_line(header);
  write_line(line);
}

void write_as_json(const Request& r, const std::vector<Measure>& measures) {
  nlohmann::ordered_json json = request_json(r);
  nlohmann::ordered_json effect = nlohmann::ordered_json::object();
  for (const Measure& m : measures) effect[m.name] = m.value ? nlohmann::ordered_json(*m.value) : nlohmann::ordered_json(nullptr);
  json["effect"] = effect;
  write_text(json.dump(2));
}

}  // namespace

std::vector<Measure> smallest_detectable_effect(const Request& r) {
  const std::int32_t size = *r.solve_size;
  switch (r.test) {
    case Test::correlation:
      return {{"rho", "the correlation's absolute value", detectable_correlation(r.level, size, r.solve_power)}};
    case Test::proportions: {
      const DetectableProportions p2 = detectable_second_proportion(r.level, r.p1, r.ratio, size, r.solve_power);
      return {{"p2_above", "proportion in group 2, above P1", p2.above},
              {"p2_below", "proportion in group 2, below P1", p2.below}};
    }
    default:
      return f_test_measures(r);
  }
}

void write_detectable_effect(const Request& r, const std::vector<Measure>& measures) {
  switch (r.format) {
    case Format::csv:
      write_as_csv(r, measures);
      return;
    case Format::json:
      write_as_json(r, measures);
      return;
    case Format::text:
      write_as_text(r, measures);
      return;
  }
}

}  // namespace quorvan::cli
