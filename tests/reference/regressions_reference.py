#!/usr/bin/env python3
"""Reference powers of the cluster trials and the fit tests of a structural
equation model, to 30 digits.

Writes regressions_reference.inc beside this script, read by
tests/power/cluster_trial_test.cpp and tests/power/rmsea_test.cpp.
Run: python3 regressions_reference.py (needs python3-mpmath; a minute).

Method, in mpmath at 30 significant digits, independent of the program's
code (no Boost.Math):
- noncentral t: for t >= 0, P(T' <= t) = Phi(-delta) + 1/2 sum_j [p_j I_x(j + 1/2, df/2)
  + q_j I_x(j + 1, df/2)] with x = t^2/(t^2 + df), p_j the Poisson(delta^2/2)
  probabilities and q_j = delta e^(-delta^2/2) (delta^2/2)^j / (sqrt 2 G(j + 3/2))
  (the series of Guenther and of Lenth's AS 243), summed until the terms are
  below 1e-35; for t < 0, 1 - P(T' <= -t) at -delta;
  the points of Student's t by bisection on its incomplete-beta tail;
- noncentral chi-square: the Poisson(lambda/2) mixture of regularized
  incomplete gammas, summed from the mode outward until the weights left
  are below 1e-40; its points by bisection on x.
"""
import os

import mpmath as mp

mp.mp.dps = 30


def t_upper_tail(t, df):
    x = df / (df + t * t)
    half = mp.betainc(df / 2, mp.mpf(1) / 2, 0, x, regularized=True) / 2
    return half if t >= 0 else 1 - half


def bisect(f, lo, hi, decreasing):
    """The root of a monotone f on [lo, hi], to the working precision."""
    for _ in range(110):
        mid = (lo + hi) / 2
        if (f(mid) > 0) == decreasing:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def t_upper_point(level, df):
    return bisect(lambda t: t_upper_tail(t, df) - level, mp.mpf(0), mp.mpf(1000), True)


def noncentral_t_lower(t, df, delta):
    if t < 0:
        return 1 - noncentral_t_lower(-t, df, -delta)
    df, delta = mp.mpf(df), mp.mpf(delta)
    x = t * t / (t * t + df)
    half_square = delta * delta / 2
    total = mp.ncdf(-delta)
    j = 0
    while True:
        p = mp.exp(-half_square + j * mp.log(half_square) - mp.loggamma(j + 1)) if half_square > 0 else (1 if j == 0 else 0)
        q = (delta * mp.exp(-half_square + j * mp.log(half_square) - mp.loggamma(j + mp.mpf(3) / 2)) / mp.sqrt(2)
             if half_square > 0 else 0)
        total += (p * mp.betainc(j + mp.mpf(1) / 2, df / 2, 0, x, regularized=True)
                  + q * mp.betainc(j + 1, df / 2, 0, x, regularized=True)) / 2
        if j > half_square + 10 and abs(p) + abs(q) < mp.mpf('1e-35'):
            return total
        j += 1


def t_test_power(level, df, delta, alternative):
    if alternative == 'greater':
        return 1 - noncentral_t_lower(t_upper_point(level, df), df, delta)
    if alternative == 'less':
        return noncentral_t_lower(-t_upper_point(level, df), df, delta)
    t = t_upper_point(mp.mpf(level) / 2, df)
    return 1 - noncentral_t_lower(t, df, delta) + noncentral_t_lower(-t, df, delta)


def cluster_power(level, clusters, size, icc, d, cv, alternative):
    size, icc, d, cv = mp.mpf(size), mp.mpf(icc), mp.mpf(d), mp.mpf(cv)
    effect = 1 + icc * ((size - 1) + size * cv * cv)
    delta = d * mp.sqrt(clusters * size / (4 * effect))
    return t_test_power(mp.mpf(level), clusters - 2, delta, alternative)


def noncentral_chi_square_lower(x, df, lam):
    x, df, lam = mp.mpf(x), mp.mpf(df), mp.mpf(lam)
    if lam == 0:
        return mp.gammainc(df / 2, 0, x / 2, regularized=True)
    mode = int(lam / 2)
    weight = lambda k: mp.exp(-lam / 2 + k * mp.log(lam / 2) - mp.loggamma(k + 1))
    term = lambda k: weight(k) * mp.gammainc(df / 2 + k, 0, x / 2, regularized=True)
    total = term(mode)
    k = mode + 1
    while weight(k) > mp.mpf('1e-40'):
        total += term(k)
        k += 1
    k = mode - 1
    while k >= 0 and weight(k) > mp.mpf('1e-40'):
        total += term(k)
        k -= 1
    return total


def rmsea_power(level, df, n, rmsea0, rmsea1):
    level = mp.mpf(level)
    lam0 = (n - 1) * df * mp.mpf(rmsea0) ** 2
    lam1 = (n - 1) * df * mp.mpf(rmsea1) ** 2
    top = 10 * (df + lam0) + 200
    if mp.mpf(rmsea1) > mp.mpf(rmsea0):
        crit = bisect(lambda x: 1 - noncentral_chi_square_lower(x, df, lam0) - level, mp.mpf(0), top, True)
        return 1 - noncentral_chi_square_lower(crit, df, lam1)
    crit = bisect(lambda x: noncentral_chi_square_lower(x, df, lam0) - level, mp.mpf(0), top, False)
    return noncentral_chi_square_lower(crit, df, lam1)


CLUSTER_CASES = [
    # level, clusters, cluster size, icc, d, cv, alternative
    (0.05, 10, 20, 0.1, 0.6, 0, 'two'),
    (0.05, 3, 2, 0.0, 1.5, 0, 'two'),
    (0.01, 24, 35.5, 0.02, 0.3, 0.6, 'two'),
    (0.05, 40, 8, 0.5, 0.4, 0.0, 'greater'),
    (0.025, 16, 50, 0.05, -0.45, 0.4, 'less'),
    (0.05, 200, 5, 0.9, 0.2, 1.0, 'two'),
]

RMSEA_CASES = [
    # level, df, n, rmsea0, rmsea1
    (0.05, 40, 200, 0.05, 0.08),
    (0.05, 40, 200, 0.05, 0.01),
    (0.05, 40, 200, 0.0, 0.05),
    (0.01, 2, 1000, 0.05, 0.1),
    (0.05, 100, 80, 0.05, 0.0),
    (0.05, 300, 5000, 0.05, 0.055),
]


def main():
    lines = ['// Written by regressions_reference.py (mpmath, 30 digits).']
    lines.append('// Cluster trials: {level, clusters, cluster size, icc, d, cv, alternative, power}.')
    lines.append('#ifdef CLUSTER_REFERENCE')
    for level, clusters, size, icc, d, cv, alternative in CLUSTER_CASES:
        power = cluster_power(level, clusters, size, icc, d, cv, alternative)
        lines.append('{%r, %d, %r, %r, %r, %r, Alternative::%s, %s},' % (
            level, clusters, size, icc, d, cv, 'two_sided' if alternative == 'two' else alternative,
            mp.nstr(power, 25)))
    lines.append('#endif')
    lines.append('// Fit tests: {level, df, n, rmsea0, rmsea1, power}.')
    lines.append('#ifdef RMSEA_REFERENCE')
    for level, df, n, rmsea0, rmsea1 in RMSEA_CASES:
        lines.append('{%r, %d, %d, %r, %r, %s},' % (level, df, n, rmsea0, rmsea1,
                                                   mp.nstr(rmsea_power(level, df, n, rmsea0, rmsea1), 25)))
    lines.append('#endif')
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'regressions_reference.inc')
    with open(path, 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
