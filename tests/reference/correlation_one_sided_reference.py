#!/usr/bin/env python3
"""Reference powers of the one-sided test of zero correlation, to 40 digits.

Writes correlation_one_sided_reference.inc beside this script: one C++
initializer {pairs, level, rho, power} per case, the power being
P(R > rc | rho) with P(R > rc | 0) = level (the test against rho > 0), read by
tests/distributions/correlation_one_sided_test.cpp.
Run: python3 correlation_one_sided_reference.py (needs python3-mpmath; a
minute or two).

Method, in mpmath at 40 significant digits, from the series of the density
of R written with gamma functions (no recurrence, no closed form of a sum):
  f(r) = 2^(n-3) (1-rho^2)^((n-1)/2) (1-r^2)^((n-4)/2) / (pi G(n-2))
         * sum_k G((n-1+k)/2)^2 (2 rho r)^k / k!.
- For a level below 1/2, rc = +sqrt(c) with c the square solving
  P(R^2 > c) = 2 level at rho = 0, I_c(1/2, b) = 1 - 2 level, b = (n-2)/2,
  found by bisection on ln c. Then P(R > rc) = (P(R^2 > c) + D)/2 with
  D = P(R > rc) - P(R < -rc), the integral of the odd part of f:
  D = sum_j v_j (1 - I_c(j + 1, b)),
  v_j = 2^(n-3) (1-rho^2)^a G(a + j + 1/2)^2 (2 rho)^(2j+1) B(j + 1, b)
        / (pi G(n-2) (2j+1)!),  a = (n-1)/2,
  and P(R^2 > c) = 1 - sum_k w_k I_c(1/2 + k, b) over the even terms,
  w_k = (1-rho^2)^a rho^(2k) G(a+k) / (G(a) k!). Each sum starts at its
  largest term and runs outward until the terms fall below 1e-45.
- For a level of 1/2 or more, rc <= 0 and P(R > rc | rho) = 1 - P(R > -rc | -rho),
  -rc from the square at level 2 (1 - level).
- For 5 to 30 pairs the sums are checked against quadrature of the exact
  density in its hypergeometric form (the script stops if they differ by
  more than 1e-25).
"""
import math
import os

import mpmath as mp

import correlation_reference  # this folder's two-sided generator: its critical square

mp.mp.dps = 40
NEGLIGIBLE = mp.mpf('1e-45')
MOST_TERMS = 6000  # per sum; cases needing more have no reference


def critical_square(pairs, level):
    """c = rc² of the two-sided test at `level` (0 at a level of 1)."""
    if mp.mpf(level) >= 1:
        return mp.mpf(0)
    return correlation_reference.critical_square(pairs, level)


def outward_sum(log_weight, term, mode):
    """sum over j >= 0 of exp(log_weight(j)) * term(j), from the mode outward."""
    total = mp.mpf(0)
    count = 0
    for direction, start in ((1, mode), (-1, mode - 1)):
        j = start
        while j >= 0:
            weight = mp.exp(log_weight(j))
            if weight < NEGLIGIBLE:
                break
            total += weight * term(j)
            count += 1
            if count > MOST_TERMS:
                return None
            j += direction
    return total


def upper_tail(pairs, rho, c):
    """P(R > sqrt(c)) at correlation rho."""
    n = mp.mpf(pairs)
    a = (n - 1) / 2
    b = (n - 2) / 2
    rho = mp.mpf(rho)
    if c == 0:
        c = mp.mpf(0)
    mode = int(a * rho * rho / (1 - rho * rho))
    if rho == 0:
        return (1 - mp.betainc(0.5, b, 0, c, regularized=True)) / 2
    # Past the mode the terms shrink by about rho^2 a step at most: stop early
    # where reaching 1e-45 would take more terms than allowed.
    if mode + 105 / -mp.log(rho * rho) > MOST_TERMS:
        return None  # too many terms for a direct sum

    def log_w(k):
        return (a * mp.log(1 - rho * rho) + 2 * k * mp.log(abs(rho)) + mp.loggamma(a + k) - mp.loggamma(a)
                - mp.loggamma(k + 1))

    def log_v(j):
        return ((n - 3) * mp.log(2) + a * mp.log(1 - rho * rho) + 2 * mp.loggamma(a + j + mp.mpf(0.5))
                + (2 * j + 1) * mp.log(2 * abs(rho)) + mp.log(mp.beta(j + 1, b)) - mp.log(mp.pi)
                - mp.loggamma(n - 2) - mp.loggamma(2 * j + 2))

    even = outward_sum(log_w, lambda k: mp.betainc(k + mp.mpf(0.5), b, 0, c, regularized=True), mode)
    odd = outward_sum(log_v, lambda j: mp.betainc(j + 1, b, c, 1, regularized=True), mode)
    if even is None or odd is None:
        return None
    return ((1 - even) + mp.sign(rho) * odd) / 2


def one_sided_power(pairs, level, rho):
    level = mp.mpf(level)
    if level < 0.5:
        return upper_tail(pairs, rho, critical_square(pairs, 2 * level))
    other = upper_tail(pairs, -mp.mpf(rho), critical_square(pairs, 2 * (1 - level)))
    return None if other is None else 1 - other


def quadrature_power(pairs, level, rho):
    n = mp.mpf(pairs)
    rho = mp.mpf(rho)
    level = mp.mpf(level)
    rc = mp.sqrt(critical_square(pairs, 2 * level)) if level < 0.5 else -mp.sqrt(critical_square(pairs, 2 * (1 - level)))

    def density(r):
        log_factor = (mp.log(n - 2) + mp.loggamma(n - 1) + (n - 1) / 2 * mp.log(1 - rho * rho)
                      + (n - 4) / 2 * mp.log(1 - r * r) - mp.log(2 * mp.pi) / 2 - mp.loggamma(n - mp.mpf(0.5))
                      - (n - mp.mpf(1.5)) * mp.log(1 - rho * r))
        return mp.exp(log_factor) * mp.hyp2f1(0.5, 0.5, n - 0.5, (1 + rho * r) / 2)

    # r = -cos(theta) removes the square-root edge at +-1.
    return mp.quad(lambda theta: density(-mp.cos(theta)) * mp.sin(theta), [mp.acos(-rc), mp.pi])


def cases():
    sizes = [3, 4, 5, 7, 10, 30, 100, 1000, 10**4, 10**5, 10**6, 10**7, 10**8, 10**9, 2**31 - 1]
    levels = ['1e-9', '1e-4', '0.05', '0.5', '0.9', '0.999999']
    for pairs in sizes:
        scale = 1 / math.sqrt(max(pairs - 3, 1))
        for level in levels:
            z = math.sqrt(2) * float(mp.erfinv(1 - 2 * mp.mpf(level)))  # z(1 - level)
            # near rho = 0 on both sides, powers about 0.5, 0.9 and 1 - 1e-5,
            # and the wrong side (powers below the level)
            for effect in (0.01, -0.01, z, z + 1.28, z + 4.3, -1.0, -(abs(z) + 2)):
                rho = float('%.6g' % math.tanh(effect * scale))
                if rho != 0 and abs(rho) < 1 - 1e-9:
                    yield pairs, level, rho
        if pairs <= 1000:
            for rho in (-0.9, -0.3, 0.3, 0.9, 1 - 1e-6, -(1 - 1e-6)):
                yield pairs, '0.05', rho


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    checked = 0
    rows = []
    for pairs, level, rho in cases():
        value = one_sided_power(pairs, level, rho)
        if value is None:
            continue
        if 5 <= pairs <= 30 and abs(rho) <= 0.9 and checked < 12:
            other = quadrature_power(pairs, level, rho)
            if abs(other - value) > mp.mpf('1e-25'):
                raise SystemExit('series and quadrature differ at %d %s %r: %s %s' % (pairs, level, rho, value, other))
            checked += 1
        rows.append('{%d, %s, %.17g, %s},' % (pairs, level, rho, mp.nstr(value, 20)))
        print(rows[-1], flush=True)
    with open(os.path.join(here, 'correlation_one_sided_reference.inc'), 'w') as out:
        out.write('// Written by correlation_one_sided_reference.py (mpmath, 40 digits): {pairs, level, rho, power},\n'
                  '// power = P(R > rc | rho) with P(R > rc | 0) = level.\n')
        out.write('// The series was checked against quadrature of the exact density in %d cases.\n' % checked)
        out.write('\n'.join(rows) + '\n')


if __name__ == '__main__':
    main()
