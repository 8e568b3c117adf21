/*
 * Dense arithmetic on the row-major Matrix: transpose, product, sum, Kronecker product, traces,
 * and a Cholesky factorization whose lower factor cholesky_solve uses to solve symmetric positive
 * definite systems column by column.
 */
#include "distributions/small_matrix.h"

#include <algorithm>
#include <cmath>

namespace quorvan {

Matrix transpose(const Matrix& a) {
  Matrix t(a.cols, a.rows);
  for (std::size_t i = 0; i < a.rows; ++i)
    for (std::size_t j = 0; j < a.cols; ++j) t(j, i) = a(i, j);
  return t;
}

Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix c(a.rows, b.cols);
  for (std::size_t i = 0; i < a.rows; ++i)
    for (std::size_t k = 0; k < a.cols; ++k) {
      const double aik = a(i, k);
      // Skipping a zero entry only saves work; sparse factors such as Kronecker products have
      // many.
      if (aik == 0.0) continue;
      for (std::size_t j = 0; j < b.cols; ++j) c(i, j) += aik * b(k, j);
    }
  return c;
}

Matrix add(const Matrix& a, const Matrix& b) {
  Matrix c = a;
  for (std::size_t i = 0; i < c.values.size(); ++i) c.values[i] += b.values[i];
  return c;
}

Matrix kronecker(const Matrix& a, const Matrix& b) {
  Matrix c(a.rows * b.rows, a.cols * b.cols);
  for (std::size_t i = 0; i < a.rows; ++i)
    for (std::size_t j = 0; j < a.cols; ++j)
      for (std::size_t k = 0; k < b.rows; ++k)
        for (std::size_t l = 0; l < b.cols; ++l) c(i * b.rows + k, j * b.cols + l) = a(i, j) * b(k, l);
  return c;
}

double trace(const Matrix& a) {
  double sum = 0;
  for (std::size_t i = 0; i < a.rows; ++i) sum += a(i, i);
  return sum;
}

double trace_of_product(const Matrix& a, const Matrix& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.rows; ++i)
    for (std::size_t k = 0; k < a.cols; ++k) sum += a(i, k) * b(k, i);
  return sum;
}

std::optional<Matrix> cholesky(const Matrix& a) {
  const std::size_t n = a.rows;
  double largest = 0;
  // Makes the pivot test relative to the matrix's scale.
  for (std::size_t i = 0; i < n; ++i) largest = std::max(largest, std::abs(a(i, i)));
  Matrix l(n, n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      double sum = a(i, j);
      for (std::size_t k = 0; k < j; ++k) sum -= l(i, k) * l(j, k);
      if (i == j) {
        // With every diagonal entry zero, the threshold is 0, so any pivot not above zero fails.
        if (!(sum > 1e-12 * largest)) return std::nullopt;  // also NaN
        l(i, i) = std::sqrt(sum);
      } else {
        // l(j, j) is already positive, since row j finished earlier.
        l(i, j) = sum / l(j, j);
      }
    }
  }
  return l;
}

Matrix cholesky_solve(const Matrix& l, const Matrix& b) {
  const std::size_t n = l.rows;
  Matrix x = b;
  for (std::size_t c = 0; c < b.cols; ++c) {
    for (std::size_t i = 0; i < n; ++i) {  // L·y = b
      double sum = x(i, c);
      for (std::size_t k = 0; k < i; ++k) sum -= l(i, k) * x(k, c);
      x(i, c) = sum / l(i, i);
    }
    // Counts i from n−1 down to 0 without wrapping the unsigned index.
    for (std::size_t i = n; i-- > 0;) {  // Lᵀ·x = y
      double sum = x(i, c);
      for (std::size_t k = i + 1; k < n; ++k) sum -= l(k, i) * x(k, c);
      x(i, c) = sum / l(i, i);
    }
  }
  return x;
}

}  // namespace quorvan
