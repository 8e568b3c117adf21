// Small dense matrices (some hundreds of rows at most) for the covariance
// computations of the mixed designs: products, Kronecker products, traces and
// the Cholesky factor with which symmetric positive definite systems are solved.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace quorvan {

struct Matrix {
  std::size_t rows = 0;
  std::size_t cols = 0;
  std::vector<double> values;  // row-major

  Matrix() = default;
  Matrix(std::size_t r, std::size_t c) : rows(r), cols(c), values(r * c, 0.0) {}
  double& operator()(std::size_t i, std::size_t j) { return values[i * cols + j]; }
  double operator()(std::size_t i, std::size_t j) const { return values[i * cols + j]; }
};

Matrix transpose(const Matrix& a);
Matrix multiply(const Matrix& a, const Matrix& b);  // requires a.cols == b.rows
Matrix add(const Matrix& a, const Matrix& b);       // same shapes
Matrix kronecker(const Matrix& a, const Matrix& b);
double trace(const Matrix& a);                      // square
// tr(A·B) for square matrices of one size, without forming the product.
double trace_of_product(const Matrix& a, const Matrix& b);

// The lower triangular L with L·Lᵀ = A for a symmetric A (only its lower
// triangle is read), by the Cholesky–Banachiewicz algorithm in order of rows.
// Empty when a pivot is not above 1e-12 times the largest diagonal entry: the
// matrix is not positive definite, or too near a singular one to be used.
std::optional<Matrix> cholesky(const Matrix& a);

// X with A·X = B, from the Cholesky factor L of A (forward then back substitution).
Matrix cholesky_solve(const Matrix& l, const Matrix& b);

}  // namespace quorvan
