#include "power/normal_test.h"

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

}  // namespace quorvan
