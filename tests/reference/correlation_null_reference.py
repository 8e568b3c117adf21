#!/usr/bin/env python3
"""Reference powers of the exact test of rho = rho0, to 20 digits.

Writes correlation_null_reference.inc beside this script, read by
tests/power/correlation_null_test.cpp. Run: python3 correlation_null_reference.py
(needs python3-mpmath; a few minutes).

Method, in mpmath at 25 significant digits, independent of the program's
code: the tails of R are integrals (mpmath's quad, split at the mode) of the
exact density in its hypergeometric form
  f(r) = (n-2) G(n-1) (1-rho^2)^((n-1)/2) (1-r^2)^((n-4)/2)
         / (sqrt(2 pi) G(n-1/2) (1-rho r)^(n-3/2)) 2F1(1/2,1/2;n-1/2;(1+rho r)/2),
the critical values solve P(R > r | rho0) = level by Newton's method on r
(the density is the derivative), and the
power sums the two tails at rho beyond them.
"""
import os

import mpmath as mp

mp.mp.dps = 25


def density(n, r, rho):
    n, r, rho = mp.mpf(n), mp.mpf(r), mp.mpf(rho)
    log_front = (mp.log(n - 2) + mp.loggamma(n - 1) + (n - 1) / 2 * mp.log(1 - rho * rho)
                 + (n - 4) / 2 * mp.log(1 - r * r) - mp.log(mp.sqrt(2 * mp.pi)) - mp.loggamma(n - mp.mpf(1) / 2)
                 - (n - mp.mpf(3) / 2) * mp.log(1 - rho * r))
    return mp.exp(log_front) * mp.hyp2f1(0.5, 0.5, n - 0.5, (1 + rho * r) / 2)


def upper_tail(n, r, rho):
    centre = mp.mpf(rho)
    spread = (1 - centre * centre) / mp.sqrt(n)
    points = sorted({mp.mpf(r), *[p for p in (centre - 3 * spread, centre, centre + 3 * spread) if r < p < 1], mp.mpf(1)})
    return mp.quad(lambda x: density(n, x, rho), points)


def point(n, level, rho0):
    """Newton's method on r from Fisher's z, until the step is below 1e-22."""
    r = mp.tanh(mp.atanh(rho0) + mp.sqrt(2) * mp.erfinv(1 - 2 * mp.mpf(level)) / mp.sqrt(n - 3))
    for _ in range(30):
        step = (upper_tail(n, r, rho0) - level) / density(n, r, rho0)
        r += step
        if abs(step) < mp.mpf('1e-22'):
            return r
    raise RuntimeError('Newton did not converge')


def power(n, level, rho0, rho, alternative):
    level = mp.mpf(level)
    if alternative == 'greater':
        return upper_tail(n, point(n, level, rho0), rho)
    if alternative == 'less':
        return 1 - upper_tail(n, point(n, 1 - level, rho0), rho)
    return (1 - upper_tail(n, point(n, 1 - level / 2, rho0), rho)) + upper_tail(n, point(n, level / 2, rho0), rho)


CASES = [
    # pairs, level, rho0, rho, alternative
    (10, 0.05, 0.6, 0.9, 'two_sided'),
    (10, 0.05, -0.3, 0.2, 'greater'),
    (25, 0.01, 0.5, 0.1, 'less'),
    (40, 0.05, 0.8, 0.6, 'two_sided'),
    (120, 0.05, 0.3, 0.45, 'two_sided'),
    (300, 0.1, -0.7, -0.62, 'greater'),
]


def main():
    lines = ['// Written by correlation_null_reference.py (mpmath, 25 digits): {pairs, level, rho0, rho, alternative, power}.']
    for n, level, rho0, rho, alternative in CASES:
        lines.append('{%d, %r, %r, %r, Alternative::%s, %s},' % (
            n, level, rho0, rho, alternative, mp.nstr(power(n, level, rho0, rho, alternative), 20)))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'correlation_null_reference.inc')
    with open(path, 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
