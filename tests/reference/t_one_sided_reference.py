#!/usr/bin/env python3
"""Reference powers of the one-sided t tests, to 40 digits, down to level 1e-300.

Writes t_one_sided_reference.inc beside this script: one C++ initializer
{level, n, d, power} per case, the power of the one-sample (or paired) test
of N observations, df = N - 1 and delta = d sqrt(N): P(T' > t) for d > 0
(alternative greater), P(T' < -t) for d < 0 (less), t the upper level
point of Student's t. Read by tests/power/proportions_fidelity_test.cpp.
Run: python3 t_one_sided_reference.py (needs python3-mpmath; some twenty minutes).

Method, in mpmath at 40 significant digits:
- t from I_y(df/2, 1/2) = 2 level, y = df/(df + t^2), by Newton's method on
  the logarithm (so it holds where t is 1e150 and more);
- P(T' > t) = integral over z > -delta of phi(z) P(V < df (delta + z)^2 / t^2) dz,
  V chi-square with df degrees of freedom, by quadrature
  (P(T' < -t | delta) = P(T' > t | -delta));
- the series below gives the digits: the Poisson mixture of beta tails
  1/2 sum_j [p_j I_y(df/2, j + 1/2) + q_j I_y(df/2, j + 1)] (the script
  stops if the quadrature differs from it by more than 1e-9 relative: the
  quadrature confirms the formula, not every digit).
"""
import os

import mpmath as mp

mp.mp.dps = 40
AGREEMENT = mp.mpf('1e-9')


def upper_point(level, df):
    """y = df/(df + t^2) with P(T > t) = level, and t itself."""
    a, half = mp.mpf(df) / 2, mp.mpf(1) / 2
    target = mp.log(2 * mp.mpf(level))
    ly = target / a  # y^a is about the tail
    for _ in range(500):
        y = mp.exp(ly)
        value = mp.log(mp.betainc(a, half, 0, y, regularized=True))
        slope = y * mp.exp(-value) * y ** (a - 1) * (1 - y) ** (half - 1) / mp.beta(a, half)
        step = (value - target) / slope
        ly -= step
        if ly > 0:
            ly = mp.mpf(0)
        if abs(step) < mp.mpf('1e-36'):
            break
    y = mp.exp(ly)
    return y, mp.sqrt(df * (1 - y) / y)


def upper_tail_quadrature(t, df, delta):
    """P(T' > t) = P(delta + Z > t sqrt(V/df)) = integral over z > -delta of
    phi(z) P(V < df (delta + z)^2 / t^2) dz, the chi-square's regularized
    lower incomplete gamma, by quadrature over pieces of unit length up to
    z = 60 (phi(60) < 1e-780: the rest is negligible against any power kept)."""
    half = mp.mpf(df) / 2
    def integrand(z):
        return mp.npdf(z) * mp.gammainc(half, 0, half * ((delta + z) / t) ** 2, regularized=True)
    points = {-delta, t - delta} | {mp.mpf(k) for k in range(int(mp.floor(-delta)) + 1, 61)}
    return mp.quad(integrand, sorted(x for x in points if -delta <= x <= 60))


def upper_tail_series(y, df, delta):
    a, lam = mp.mpf(df) / 2, delta * delta / 2
    mode = int(mp.floor(lam))
    total = mp.mpf(0)
    for direction, start in ((1, mode), (-1, mode - 1)):
        j = start
        while j >= 0:
            p = mp.exp(-lam + j * mp.log(lam) - mp.loggamma(j + 1)) if lam > 0 else mp.mpf(j == 0)
            q = delta * mp.exp(-lam + j * mp.log(lam) - mp.loggamma(j + mp.mpf(3) / 2)) / mp.sqrt(2) \
                if lam > 0 else 0
            term = p * mp.betainc(a, j + mp.mpf(1) / 2, 0, y, regularized=True) + \
                q * mp.betainc(a, j + 1, 0, y, regularized=True)
            total += term
            if abs(p) + abs(q) < mp.mpf('1e-50') * abs(total):
                break
            j += direction
    return total / 2


def power(level, n, d):
    df = n - 1
    delta = mp.mpf(d) * mp.sqrt(n)
    signed = delta if d > 0 else -delta
    y, t = upper_point(level, df)
    by_series = upper_tail_series(y, df, signed)
    by_quadrature = upper_tail_quadrature(t, df, signed)
    if abs(by_quadrature - by_series) > AGREEMENT * abs(by_series):
        raise SystemExit('level %r n %d d %r: quadrature %s, series %s' % (level, n, d, by_quadrature, by_series))
    return by_series


LEVELS = (0.05, 1e-6, 1e-20, 1e-60, 1e-150, 1e-300)
SIZES = (2, 3, 4, 6, 11, 31, 101)
EFFECTS = (0.5, 2.6, 6.0, -0.5, -2.6)


def double_range(value):
    """Powers below 1e-300 as 0: the test allows 1e-300 absolutely."""
    return value if value >= mp.mpf('1e-300') else mp.mpf(0)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    lines = ['// Written by t_one_sided_reference.py (mpmath, 40 digits, the series checked against quadrature',
             '// to 1e-9): {level, n, d, power} of the one-sample test, greater for d > 0, less for d < 0.',
             'inline constexpr TOneSidedReference T_ONE_SIDED_REFERENCES[] = {']
    for level in LEVELS:
        for n in SIZES:
            for d in EFFECTS:
                lines.append('    {%r, %d, %r, %s},' % (level, n, d, mp.nstr(double_range(power(level, n, d)), 20, min_fixed=0, max_fixed=0)))
                print(lines[-1], flush=True)
    lines.append('};')
    with open(os.path.join(here, 't_one_sided_reference.inc'), 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
