#!/usr/bin/env python3
"""Reference powers of the repeated-measures and covariance F tests, to 30 digits.

Writes repeated_measures_reference.inc beside this script: one C++ initializer
{effect, groups, measures, f, rho, epsilon, subjects, level, power} per case
(effect 0 within, 1 between, 2 interaction, 3 analysis of covariance with
`measures` read as the covariates), read by tests/power/repeated_measures_test.cpp.
Run: python3 repeated_measures_reference.py (needs python3-mpmath; seconds).

Method, in mpmath at 40 significant digits:
- lambda, df1, df2 from the published formulas, written here afresh:
  within      lambda = f^2 N M eps/(1 - rho), df1 = (M-1) eps,     df2 = (N-K)(M-1) eps
  between     lambda = f^2 N M/(1 + (M-1) rho), df1 = K-1,         df2 = N-K
  interaction lambda = f^2 N M eps/(1 - rho), df1 = (K-1)(M-1) eps, df2 = (N-K)(M-1) eps
  covariance  lambda = f^2 N, df1 = K-1, df2 = N-K-Q.
- The critical point y of the beta variable df1 F/(df1 F + df2): the root of
  1 - I_y(df1/2, df2/2) = level by 160 bisections on ln(y/(1 - y)) over
  [-200, 200] (to some 1e-46), real degrees of freedom as they are.
- The power 1 - sum_k Pois(k; lambda/2) I_y(df1/2 + k, df2/2), the Poisson
  weights summed outward from the mode until a weight falls below 1e-45.
"""
import os

import mpmath as mp

mp.mp.dps = 40


def test_of(effect, k, m, f, rho, eps, n):
    f2 = mp.mpf(f) ** 2
    k, m, n, rho, eps = mp.mpf(k), mp.mpf(m), mp.mpf(n), mp.mpf(rho), mp.mpf(eps)
    if effect == 0:
        return (m - 1) * eps, (n - k) * (m - 1) * eps, f2 * n * m * eps / (1 - rho)
    if effect == 1:
        return k - 1, n - k, f2 * n * m / (1 + (m - 1) * rho)
    if effect == 2:
        return (k - 1) * (m - 1) * eps, (n - k) * (m - 1) * eps, f2 * n * m * eps / (1 - rho)
    return k - 1, n - k - m, f2 * n  # covariance: m holds the covariates


def power(level, df1, df2, lam):
    a, b = df1 / 2, df2 / 2
    lo, hi = mp.mpf(-200), mp.mpf(200)  # on t = ln(y/(1 - y)), where the tail falls with t
    for _ in range(160):
        t = (lo + hi) / 2
        if mp.betainc(a, b, 1 / (1 + mp.exp(-t)), 1, regularized=True) > level:
            lo = t
        else:
            hi = t
    y = 1 / (1 + mp.exp(-(lo + hi) / 2))
    half = lam / 2
    mode = int(mp.floor(half))

    def term(j):
        return mp.exp(-half + j * mp.log(half) - mp.loggamma(j + 1)) if half > 0 else (1 if j == 0 else 0)

    total = mp.mpf(0)
    for direction in (range(mode, -1, -1), range(mode + 1, 10 ** 7)):
        for j in direction:
            w = term(j)
            total += w * mp.betainc(a + j, b, 0, y, regularized=True)
            if w < mp.mpf('1e-45'):
                break
    return 1 - total


CASES = [
    # effect, K, M (or Q), f, rho, eps, N, level
    (0, 1, 2, '0.1', '0.5', '1', 199, '0.05'),
    (0, 1, 3, '0.33333333333333331', '0.5', '1', 20, '0.05'),
    (0, 3, 4, '0.2', '0.3', '0.6', 30, '0.05'),
    (0, 2, 5, '0.15', '-0.1', '0.3', 41, '0.01'),
    (0, 1, 10, '0.05', '0.8', '0.5', 500, '0.05'),
    (1, 3, 4, '0.25', '0.6', '1', 60, '0.05'),
    (1, 2, 2, '0.3', '-0.5', '1', 17, '0.1'),
    (2, 2, 2, '0.14813', '0.5', '1', 150, '0.05'),
    (2, 4, 3, '0.1', '0.4', '0.75', 80, '0.05'),
    (2, 3, 6, '0.12', '0.2', '0.35', 33, '0.001'),
    (3, 3, 2, '0.25', '0', '1', 100, '0.05'),
    (3, 5, 0, '0.4', '0', '1', 25, '0.01'),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    lines = ['// Written by repeated_measures_reference.py (mpmath, 40 digits):',
             '// {effect, groups, measures or covariates, f, rho, epsilon, subjects, level, power}.']
    for effect, k, m, f, rho, eps, n, level in CASES:
        df1, df2, lam = test_of(effect, k, m, f, rho, eps, n)
        p = power(mp.mpf(level), df1, df2, lam)
        lines.append('{%d, %d, %d, %s, %s, %s, %d, %s, %s},' % (effect, k, m, f, rho, eps, n, level, mp.nstr(p, 25)))
    with open(os.path.join(here, 'repeated_measures_reference.inc'), 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
