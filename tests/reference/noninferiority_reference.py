#!/usr/bin/env python3
"""Reference powers of the non-inferiority tests of two proportions by the
score method (Farrington and Manning), to 40 digits.

Writes noninferiority_reference.inc beside this script, read by
tests/power/noninferiority_test.cpp: {level, p1, p2, n1, n2, scale, bound,
alternative, restricted_p1, restricted_p2, power}, scale 0 difference
(p2 - p1), 1 ratio (p2/p1), 2 odds ratio; alternative 1 greater, 2 less.

The restricted maximum likelihood estimates are found here by bisection on
the sign of the derivative of the log likelihood along the null's edge (not
by the closed forms the program uses), with the counts x = N p of the true
proportions:
  l(p1) = x1 ln p1 + (N1 - x1) ln(1 - p1) + x2 ln p2 + (N2 - x2) ln(1 - p2),
  p2 = p1 + delta0, phi0 p1, or psi0 p1 / (1 + p1 (psi0 - 1)).
The power is Phi((+-E U - z(alpha) sd0) / sd) with U and its standard
deviations as power/noninferiority.h states them.
Run: python3 noninferiority_reference.py (some seconds).
"""
import os

import mpmath as mp

mp.mp.dps = 40
DIFFERENCE, RATIO, ODDS_RATIO = 0, 1, 2
GREATER, LESS = 1, 2


def edge(scale, bound, p1):
    if scale == DIFFERENCE:
        return p1 + bound, mp.mpf(1)
    if scale == RATIO:
        return bound * p1, bound
    q = 1 + p1 * (bound - 1)
    return bound * p1 / q, bound / (q * q)


def restricted(p1, p2, n1, n2, scale, bound):
    x1, x2 = n1 * p1, n2 * p2

    def slope(r1):
        r2, d = edge(scale, bound, r1)
        return x1 / r1 - (n1 - x1) / (1 - r1) + (x2 / r2 - (n2 - x2) / (1 - r2)) * d

    lo, hi = mp.mpf(0), mp.mpf(1)
    if scale == DIFFERENCE:
        lo, hi = max(lo, -bound), min(hi, 1 - bound)
    elif scale == RATIO:
        hi = min(hi, 1 / bound)
    for _ in range(200):
        mid = (lo + hi) / 2
        if slope(mid) > 0:
            lo = mid
        else:
            hi = mid
    r1 = (lo + hi) / 2
    return r1, edge(scale, bound, r1)[0]


def power(level, p1, p2, n1, n2, scale, bound, alternative):
    r1, r2 = restricted(p1, p2, n1, n2, scale, bound)
    v1, v2 = p1 * (1 - p1), p2 * (1 - p2)
    if scale == DIFFERENCE:
        mean = p2 - p1 - bound
        sd0 = mp.sqrt(r1 * (1 - r1) / n1 + r2 * (1 - r2) / n2)
        sd = mp.sqrt(v1 / n1 + v2 / n2)
    elif scale == RATIO:
        mean = p2 - bound * p1
        sd0 = mp.sqrt(r2 * (1 - r2) / n2 + bound ** 2 * r1 * (1 - r1) / n1)
        sd = mp.sqrt(v2 / n2 + bound ** 2 * v1 / n1)
    else:
        w1, w2 = n1 * r1 * (1 - r1), n2 * r2 * (1 - r2)
        w = w2 / (w1 + w2)
        mean = n2 * (p2 - r2)
        sd0 = mp.sqrt(1 / (1 / w1 + 1 / w2))
        sd = mp.sqrt((1 - w) ** 2 * n2 * v2 + w ** 2 * n1 * v1)
    z = mp.sqrt(2) * mp.erfinv(1 - 2 * level)
    sign = 1 if alternative == GREATER else -1
    return r1, r2, mp.ncdf((sign * mean - z * sd0) / sd)


CASES = [
    ('0.025', '0.8', '0.8', 100, 100, DIFFERENCE, '-0.1', GREATER),
    ('0.05', '0.6', '0.65', 80, 160, DIFFERENCE, '-0.12', GREATER),
    ('0.025', '0.2', '0.15', 300, 300, DIFFERENCE, '0.05', LESS),
    ('0.05', '0.3', '0.45', 120, 120, DIFFERENCE, '0.05', GREATER),
    ('0.025', '0.7', '0.7', 150, 75, RATIO, '0.85', GREATER),
    ('0.05', '0.1', '0.09', 900, 900, RATIO, '1.5', LESS),
    ('0.025', '0.5', '0.55', 200, 200, ODDS_RATIO, '0.6', GREATER),
    ('0.05', '0.25', '0.2', 400, 600, ODDS_RATIO, '1.4', LESS),
    ('0.01', '0.9', '0.95', 60, 60, ODDS_RATIO, '0.5', GREATER),
]


def main():
    lines = ['// Written by noninferiority_reference.py (mpmath, 40 digits).',
             '// {level, p1, p2, n1, n2, scale, bound, alternative, restricted_p1, restricted_p2, power}']
    for level, p1, p2, n1, n2, scale, bound, alternative in CASES:
        r1, r2, pw = power(mp.mpf(level), mp.mpf(p1), mp.mpf(p2), n1, n2, scale, mp.mpf(bound), alternative)
        lines.append('{%s, %s, %s, %d, %d, %d, %s, %d, %s, %s, %s},' % (
            level, p1, p2, n1, n2, scale, bound, alternative,
            mp.nstr(r1, 20), mp.nstr(r2, 20), mp.nstr(pw, 20)))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'noninferiority_reference.inc')
    with open(path, 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
