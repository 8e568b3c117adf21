#!/usr/bin/env python3
"""Simulated powers of Steiger's tests of two dependent correlations.

Writes steiger_simulation.inc beside this script, read by
tests/power/correlations_test.cpp. Run: python3 steiger_simulation.py (needs
python3-numpy; a minute).

Method, independent of the program's formulas: samples of N from the
multivariate normal with the given correlation matrix (numpy, seed 20261214),
Steiger's statistic computed from each sample as he wrote it (Fisher's z of
the two sample correlations, the covariance of the z's from the sample
matrix with the two compared correlations replaced by their mean), and the
share of samples in which it passes the two-sided 5 % point. The share has a
standard error of at most 0.5/sqrt(REPLICATES) = 0.0025, and the large-sample
power differs from the finite-sample one by a little more, so the test
allows 0.012.
"""
import os

import numpy as np

REPLICATES = 40000
Z = 1.959963984540054


def fisher_covariance(r, j, k, h, m):
    jk, hm = r[j, k], r[h, m]
    jh, jm, kh, km = r[j, h], r[j, m], r[k, h], r[k, m]
    psi = (0.5 * jk * hm * (jh ** 2 + jm ** 2 + kh ** 2 + km ** 2) + jh * km + jm * kh
           - jk * (jh * jm + kh * km) - hm * (jh * kh + jm * km))
    return psi / ((1 - jk ** 2) * (1 - hm ** 2))


def simulated_power(upper, n, rng):
    k = 3 if len(upper) == 3 else 4
    matrix = np.eye(k)
    matrix[np.triu_indices(k, 1)] = upper
    matrix = matrix + np.triu(matrix, 1).T
    pairs = (0, 1, 0, 2) if k == 3 else (0, 1, 2, 3)
    j, kk, h, m = pairs
    rejections = 0
    for _ in range(REPLICATES):
        sample = rng.multivariate_normal(np.zeros(k), matrix, size=n)
        r = np.corrcoef(sample, rowvar=False)
        mean = (r[j, kk] + r[h, m]) / 2
        pooled = r.copy()
        pooled[j, kk] = pooled[kk, j] = pooled[h, m] = pooled[m, h] = mean
        s = fisher_covariance(pooled, j, kk, h, m)
        statistic = np.sqrt(n - 3) * (np.arctanh(r[j, kk]) - np.arctanh(r[h, m])) / np.sqrt(2 - 2 * s)
        rejections += abs(statistic) > Z
    return rejections / REPLICATES


CASES = [
    ((0.5, 0.3, 0.4), 200),
    ((0.2, 0.45, -0.3), 150),
    ((0.5, 0.3, 0.2, 0.25, 0.3, 0.2), 250),
]


def main():
    rng = np.random.default_rng(20261214)
    lines = ['// Written by steiger_simulation.py (40000 samples each): {n, {upper triangle}, simulated power}.']
    for upper, n in CASES:
        lines.append('{%d, {%s}, %.5f},' % (n, ', '.join(repr(v) for v in upper), simulated_power(upper, n, rng)))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'steiger_simulation.inc')
    with open(path, 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
