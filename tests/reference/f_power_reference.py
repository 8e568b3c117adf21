#!/usr/bin/env python3
"""Exact powers of F tests at 40 significant digits, for the fidelity test.

The power of the level-alpha F test with df1 and df2 degrees of freedom and
noncentrality lam is P(F' > F_crit): with a = df1/2, b = df2/2 and x the upper
alpha point of Beta(a, b) (the F point in the beta variable
x = df1*F/(df1*F + df2)), it is the Poisson(lam/2) mixture
    sum_k w(k) * P(Beta(a + k, b) > x),
summed here outward from the Poisson mode until the weights left are below
1e-30. Every quantity is computed with mpmath at 60 digits, independently of
the program and of Boost. Run: python3 tests/reference/f_power_reference.py
and paste its rows into tests/distributions/f_power_fidelity_test.cpp.
"""
import mpmath as mp

mp.mp.dps = 60


def lower_beta_series(a, b, x):
    # I_x(a, b) = x^a (1-x)^b / (a B(a, b)) * sum_n (a+b)_n/(a+1)_n x^n, whose
    # terms fall once n passes x*(a + b) - a: fast for the small x of large df2.
    term, total, n = mp.mpf(1), mp.mpf(1), 0
    while True:
        term *= (a + b + n) * x / (a + 1 + n)
        total += term
        n += 1
        if n > x * (a + b) and term < total * mp.mpf(10) ** -50:
            break
    log_front = a * mp.log(x) + b * mp.log1p(-x) - mp.log(a) - (mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(a + b))
    return mp.exp(log_front) * total


def upper_beta(a, b, x):
    # P(Beta(a, b) > x), from the series on the side whose terms fall soonest.
    if x * (a + b) <= a + 1:
        return 1 - lower_beta_series(a, b, x)
    return lower_beta_series(b, a, 1 - x)


def critical_x(a, b, alpha):
    # The root of P(Beta(a, b) > x) = alpha, by bisection on log x then Newton.
    lo, hi = mp.mpf(0), mp.mpf(1)
    for _ in range(400):
        mid = (lo + hi) / 2 if hi - lo > mp.mpf(10) ** -12 * hi else mp.sqrt(lo * hi) if lo > 0 else hi / 2
        if upper_beta(a, b, mid) > alpha:
            lo = mid
        else:
            hi = mid
        if hi - lo < mp.mpf(10) ** -45 * hi:
            break
    return (lo + hi) / 2


def power(df1, df2, lam, alpha):
    a, b = mp.mpf(df1) / 2, mp.mpf(df2) / 2
    x = critical_x(a, b, mp.mpf(alpha))
    h = mp.mpf(lam) / 2
    if h == 0:
        return upper_beta(a, b, x)
    mode = int(h)
    total = mp.mpf(0)
    log_h = mp.log(h)
    for direction in (-1, 1):
        k = mode if direction == 1 else mode - 1
        while k >= 0:
            w = mp.exp(k * log_h - h - mp.loggamma(k + 1))
            total += w * upper_beta(a + k, b, x)
            if w < mp.mpf(10) ** -30 and abs(k - h) > 5 * mp.sqrt(h) + 5:
                break
            k += direction
    return total


CASES = [
    # df1, df2, lambda, alpha
    (3, 36, 4.5, 0.05), (2, 87, 15, 0.05), (3, 100, 10, 0.05), (1, 29, 8, 0.05),
    (3, 176, 43.03, 0.05), (1, 1000, 31.67, 0.05), (3, 176, 60, 0.05), (1, 30, 60, 0.05),
]

if __name__ == "__main__":
    for df1, df2, lam, alpha in CASES:
        p = power(df1, df2, lam, alpha)
        print("    {%r, %r, %r, %r, %s, %s}," % (df1, df2, lam, alpha, mp.nstr(p, 20), mp.nstr(1 - p, 20)))
