/*
 * Turns a normal statistic's shift and spread into power, in two forms. normal_test_power adds
 * both tails for a two-sided test. formula_power keeps only the tail in the effect's direction, as
 * sample-size formulas do. Both take their critical point from normal_upper_point, with the level
 * halved when two-sided.
 */
#include "power/normal_test.h"

#include <cmath>

#include "distributions/normal.h"

namespace quorvan {

double normal_test_power(double level, Alternative alternative, double shift, double spread) {
  switch (alternative) {
    case Alternative::greater:
      return normal_probability_below((shift - normal_upper_point(level)) / spread);
    case Alternative::less:
      return normal_probability_below((-shift - normal_upper_point(level)) / spread);
    case Alternative::two_sided:
      break;
  }
  // Two-sided power sums the probabilities of both rejection regions, each at z(α/2).
  const double z = normal_upper_point(level / 2);
  return normal_probability_below((shift - z) / spread) + normal_probability_below((-shift - z) / spread);
}

double formula_power(double level, Alternative alternative, double scaled_effect, double null_root,
                     double alternative_root) {
  const bool two_sided = alternative == Alternative::two_sided;
  const double z = normal_upper_point(two_sided ? level / 2 : level);
  // The absolute value makes a negative effect count, two-sided, like a positive one.
  const double effect = two_sided                           ? std::fabs(scaled_effect)
                        : alternative == Alternative::less ? -scaled_effect
                                                           : scaled_effect;
  return normal_probability_below((effect - z * null_root) / alternative_root);
}

}  // namespace quorvan
