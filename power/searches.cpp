#include "power/searches.h"

#include <cmath>
#include <limits>

#include "power/power_function_table.h"

namespace quorvan {

std::optional<std::int32_t> size_reaching(const Design& design, double power) {
  const TableOutcome outcome = size_search(design, power);
  if (outcome.end != TableEnd::reached) return std::nullopt;
  return outcome.reached_size;
}

TableOutcome size_search(const Design& design, double power, const std::function<bool()>& stop) {
  const auto* f_design = std::get_if<FTestDesign>(&design);
  if (f_design != nullptr && !noncentrality_usable(*f_design)) return {TableEnd::noncentrality_unusable};
  bool stopped = false;
  const std::optional<std::int32_t> found =
      smallest_size_reaching(power, smallest_size(design), LARGEST_SAMPLE_SIZE, [&](std::int32_t n) {
        stopped = stopped || (stop && stop());
        if (stopped) return std::numeric_limits<double>::infinity();  // ends the search at once
        const std::optional<double> p = power_at(design, n);
        return p ? *p : std::numeric_limits<double>::quiet_NaN();
      });
  if (stopped) return {TableEnd::stopped};
  if (!found) return {TableEnd::out_of_reach};
  return {TableEnd::reached, *found};
}

std::optional<double> level_reaching(const std::function<Design(double)>& make, std::int32_t size, double power) {
  const auto reaches = [&](double level) {
    const std::optional<double> p = power_at(make(level), size);
    return p && *p >= power;
  };
  double low = std::log(1e-300);
  double high = std::log1p(-1e-12);
  if (!reaches(std::exp(high))) return std::nullopt;
  if (reaches(std::exp(low))) return std::exp(low);
  while (high - low > 1e-10) {
    const double middle = (low + high) / 2;
    (reaches(std::exp(middle)) ? high : low) = middle;
  }
  return std::exp(high);
}

}  // namespace quorvan
