#include "power/normal_test.h"

#include <cmath>

#include "distributions/normal.h"

namespace quorvan {

double normal_test_power(double level, Alternative alternative, double shift, double spread) {
  switch (alternative) {
    case Alternative::greater:
      return standard_normal_cdf((shift - standard_normal_upper_point(level)) / spread);
    case Alternative::less:
      return standard_normal_cdf((-shift - standard_normal_upper_point(level)) / spread);
    case Alternative::two_sided:
      break;
  }
  const double z = standard_normal_upper_point(level / 2);
  return standard_normal_cdf((shift - z) / spread) + standard_normal_cdf((-shift - z) / spread);
}

double formula_power(double level, Alternative alternative, double scaled_effect, double null_root,
                     double alternative_root) {
  const bool two_sided = alternative == Alternative::two_sided;
  const double z = standard_normal_upper_point(two_sided ? level / 2 : level);
  const double effect = two_sided                           ? std::fabs(scaled_effect)
                        : alternative == Alternative::less ? -scaled_effect
                                                           : scaled_effect;
  return standard_normal_cdf((effect - z * null_root) / alternative_root);
}

}  // namespace quorvan
