#!/usr/bin/env python3
"""Reference powers of the two-sided test of zero correlation, to 40 digits.

Writes correlation_reference.inc beside this script: one C++ initializer
{pairs, level, rho, power, critical_square} per case, read by
tests/distributions/correlation_fidelity_test.cpp and
bench/correlation_accuracy.cpp. Run: python3 correlation_reference.py
(needs python3-mpmath; a few minutes).

Method, in mpmath at 40 significant digits and independent of the program's
code (no recurrence, no Boost.Math):
- the critical square c solves P(R^2 > c) = level at rho = 0, that is
  I_c(1/2, b) = 1 - level with b = (pairs - 2)/2, by bisection on ln c;
- the power P(R^2 > c) = 1 - sum_k w_k I_c(1/2 + k, b), with w_k the
  negative-binomial(a = (pairs - 1)/2, 1 - rho^2) probabilities, every term
  from mpmath's own log-gamma and incomplete beta, over the k where the
  weight below (P(K < k)) and the part above (I_c(1/2 + k, b) or P(K >= k))
  are both above 1e-30;
- the mixture itself is checked against a different representation: the
  integral of the exact density of R in its hypergeometric form,
  f(r) = (n-2) G(n-1) (1-rho^2)^((n-1)/2) (1-r^2)^((n-4)/2)
         / (sqrt(2 pi) G(n-1/2) (1-rho r)^(n-3/2)) 2F1(1/2,1/2;n-1/2;(1+rho r)/2),
  for small n (the script stops if they differ by more than 1e-25).
"""
import math
import os

import mpmath as mp

mp.mp.dps = 40
NEGLIGIBLE = mp.mpf('1e-30')


def critical_square(pairs, level):
    b = mp.mpf(pairs - 2) / 2
    target = mp.mpf(level)
    lo, hi = mp.mpf(-800), mp.mpf(0)  # ln c
    for _ in range(400):
        mid = (lo + hi) / 2
        upper = mp.betainc(0.5, b, mp.exp(mid), 1, regularized=True)  # P(R^2 > c) at rho = 0
        if upper > target:
            lo = mid
        else:
            hi = mid
        if hi - lo < mp.mpf('1e-36'):
            break
    return mp.exp((lo + hi) / 2)


def first_index(start, holds, cap=None):
    if holds(start):
        return start
    below, step = start, 1
    above = start + step
    while not holds(above):
        if cap is not None and step > cap:
            return None
        below, step = above, step * 2
        above = start + step
    while above - below > 1:
        mid = (above + below) // 2
        if holds(mid):
            above = mid
        else:
            below = mid
    return above


def power(pairs, level, rho, c):
    a = mp.mpf(pairs - 1) / 2
    b = mp.mpf(pairs - 2) / 2
    rho = mp.mpf(rho)
    p = 1 - rho * rho

    def at_most(k):  # P(K <= k)
        return mp.betainc(a, k + 1, 0, p, regularized=True)

    def at_least(k):  # P(K >= k)
        return 1 if k == 0 else 1 - mp.betainc(a, k, 0, p, regularized=True)

    def below(k):  # I_c(1/2 + k, b), from the side of 1/2 where c lies
        if c <= 0.5:
            return mp.betainc(k + mp.mpf(0.5), b, 0, c, regularized=True)
        return 1 - mp.betainc(b, k + mp.mpf(0.5), 0, 1 - c, regularized=True)

    first = first_index(0, lambda k: at_most(k) > NEGLIGIBLE)
    end = first_index(first, lambda k: below(k) <= NEGLIGIBLE or at_least(k) <= NEGLIGIBLE, cap=3000)
    if end is None:
        return None  # too many terms for a direct sum
    total = mp.mpf(0)
    for k in range(first, end):
        log_w = a * mp.log(p) + 2 * k * mp.log(abs(rho)) + mp.loggamma(a + k) - mp.loggamma(a) - mp.loggamma(k + 1)
        total += mp.exp(log_w) * below(k)
    return 1 - total


def quadrature_power(pairs, rho, c):
    n = mp.mpf(pairs)
    rho = mp.mpf(rho)
    rc = mp.sqrt(c)

    def density(r):
        log_factor = (mp.log(n - 2) + mp.loggamma(n - 1) + (n - 1) / 2 * mp.log(1 - rho * rho)
                      + (n - 4) / 2 * mp.log(1 - r * r) - mp.log(2 * mp.pi) / 2 - mp.loggamma(n - mp.mpf(0.5))
                      - (n - mp.mpf(1.5)) * mp.log(1 - rho * r))
        return mp.exp(log_factor) * mp.hyp2f1(0.5, 0.5, n - 0.5, (1 + rho * r) / 2)

    # r = -cos(theta) removes the square-root edge at +-1.
    def integrand(theta):
        return density(-mp.cos(theta)) * mp.sin(theta)

    return mp.quad(integrand, [0, mp.acos(rc)]) + mp.quad(integrand, [mp.acos(-rc), mp.pi])


def cases():
    sizes = [3, 4, 5, 6, 7, 9, 10, 13, 30, 84, 100, 300, 1000, 10000, 78475, 100000, 1000000, 2000000,
             10000000, 100000000, 2147483647]
    levels = ['1e-9', '1e-4', '0.05', '0.5', '0.999999999']
    for pairs in sizes:
        for level in levels:
            z = math.sqrt(2) * float(mp.erfinv(1 - mp.mpf(level)))  # z(1 - level/2)
            scale = 1 / math.sqrt(max(pairs - 3, 1))
            # power near the level, about 0.5, about 0.9, and 1 - power near 1e-5 and 1e-9
            for shift in (0.01, 1.0, 1.28, 4.3, 6.0):
                effect = shift * scale if shift < 1 else (z + shift) * scale
                rho = float('%.6g' % math.tanh(effect))
                if rho < 1 - 1e-9:
                    yield pairs, level, rho
        for rho in (1e-6, 0.3, 0.9, 1 - 1e-9):
            yield pairs, '0.05', rho


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    checked = 0
    rows = []
    for pairs, level, rho in cases():
        c = critical_square(pairs, level)
        try:
            value = power(pairs, level, rho, c)
        except ValueError:  # mpmath's series did not converge: no reference
            value = None
        if value is None:
            continue
        if 5 <= pairs <= 30 and checked < 8 and 0.3 <= rho <= 0.9:
            other = quadrature_power(pairs, rho, c)
            if abs(other - value) > mp.mpf('1e-25'):
                raise SystemExit('mixture and quadrature differ at %d %s %r: %s %s' % (pairs, level, rho, value, other))
            checked += 1
        rows.append('{%d, %s, %.17g, %s, %s},' % (pairs, level, rho, mp.nstr(value, 20), mp.nstr(c, 20)))
        print(rows[-1], flush=True)
    with open(os.path.join(here, 'correlation_reference.inc'), 'w') as out:
        out.write('// Written by correlation_reference.py (mpmath, 40 digits): '
                  '{pairs, level, rho, power, critical square}.\n')
        out.write('// The mixture was checked against quadrature of the exact density in %d cases.\n' % checked)
        out.write('\n'.join(rows) + '\n')


if __name__ == '__main__':
    main()
