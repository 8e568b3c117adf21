// The large-sample variance of the slope of a generalized linear model with
// one predictor, from its Fisher information: what the Wald tests of a
// logistic or Poisson regression coefficient need.
#pragma once

#include <functional>

namespace quorvan {

// The predictor: standard normal (the slope per standard deviation), or
// binary with P(X = 1) = x_proportion.
enum class PredictorKind { normal, binary };

struct Predictor {
  PredictorKind kind = PredictorKind::normal;
  double x_proportion = 0.5;  // binary only, in (0, 1)
};

// E[f(β0 + β1·X)]: the two-point sum, or the quadrature below.
double predictor_mean(const std::function<double(double)>& f, double beta0, double beta1,
                      const Predictor& predictor);

// V = (I⁻¹)₂₂ for one observation, with I = E[w(β0 + β1·X)·(1, X)ᵀ(1, X)] and
// w the model's weight at the linear predictor (p(1 − p) for the logistic
// model, the mean for the Poisson model): V = E[w]/(E[w]·E[w·X²] − E[w·X]²),
// so that β̂1 has variance V/N.
// Method: binary X, the two-point sums; normal X, Boost.Math's adaptive
// 61-point Gauss–Kronrod over the real line to a relative 1e-13.
// Accuracy: some 1e-13 relative where w is smooth on the scale of the normal
// density (|β1| up to some 10 per standard deviation).
double slope_variance(const std::function<double(double)>& weight, double beta0, double beta1,
                      const Predictor& predictor);

}  // namespace quorvan
