#include "cli/solve.h"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>

#include "cli/numbers.h"
#include "cli/output.h"
#include "cli/request_json.h"

namespace quorvan::cli {
namespace {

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

void write_as_text(const Request& r, const std::vector<DetectedMeasure>& measures) {
  write_line("Smallest detectable effect: test " + std::string(test_name(r.test)) + ", N = " +
             std::to_string(*r.solve_size) + ", power " + shortest(r.solve_power) + ", level " + shortest(r.design.level));
  for (const DetectedMeasure& m : measures) {
    const std::string value = m.value ? five_digits(*m.value) : "none";
    write_line("  " + padded(m.name, 9) + padded(value, 13) + m.meaning);
  }
  for (const DetectedMeasure& m : measures) {
    if (!m.value) {
      write_line("  none: no effect reaches that power at this size");
      return;
    }
  }
}

void write_as_csv(const Request& r, const std::vector<DetectedMeasure>& measures) {
  std::string header = "n,power";
  std::string line = std::to_string(*r.solve_size) + "," + shortest(r.solve_power);
  for (const DetectedMeasure& m : measures) {
    header += std::string(",") + m.name;
    line += "," + (m.value ? shortest(*m.value) : std::string());
  }
  write_line(header);
  write_line(line);
}

void write_as_json(const Request& r, const std::vector<DetectedMeasure>& measures) {
  nlohmann::ordered_json json = request_json(r);
  nlohmann::ordered_json effect = nlohmann::ordered_json::object();
  for (const DetectedMeasure& m : measures) effect[m.name] = m.value ? nlohmann::ordered_json(*m.value) : nlohmann::ordered_json(nullptr);
  json["effect"] = effect;
  write_text(json.dump(2));
}

}  // namespace

std::vector<DetectedMeasure> smallest_detectable_effect(const Request& r) {
  return descriptor(r.test).detectable_effect(r.design, *r.solve_size, r.solve_power);
}

void write_detectable_effect(const Request& r, const std::vector<DetectedMeasure>& measures) {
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
