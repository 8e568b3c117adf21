// The Boost.Math policy of the engine's routines built on Boost's
// distributions (precise_f.h, noncentral_t.h): every problem is thrown as an
// exception (never printed, never left in errno), a result that overflows or
// underflows comes back as its limit, and doubles are computed in double,
// not promoted to long double: five to ten times faster, and within some
// 1e-13 of the promoted values (bench/t_tail_precision.cpp,
// bench/f_power_accuracy.cpp).
#pragma once

#include <boost/math/policies/policy.hpp>

namespace quorvan {

using DoublePolicy = boost::math::policies::policy<
    boost::math::policies::promote_double<false>,
    boost::math::policies::domain_error<boost::math::policies::throw_on_error>,
    boost::math::policies::evaluation_error<boost::math::policies::throw_on_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::denorm_error<boost::math::policies::ignore_error>>;

}  // namespace quorvan
