#!/usr/bin/env python3
"""Reference values of the exact tests of proportions, by exact enumeration
in rational arithmetic (Python's fractions; the proportions are the decimal
fractions written).

Writes exact_tests_reference.inc beside this script, read by
tests/power/exact_binomial_test.cpp and tests/power/fisher_exact_test.cpp:
- BINOMIAL_CASES {level, p0, p1, alternative, n, lower, upper, power,
  attained}: the region {X <= lower} u {X >= upper} with each tail's null
  probability at most its share of the level (alpha, or alpha/2 for each
  tail of the two-sided test), compared exactly;
- BINOMIAL_SAWTOOTH {level, p0, p1, alternative, target, first, settled,
  bound}: the first n reaching the target, the n from which every n up to
  the bound (twice the first, at least 20 more) does;
- MCNEMAR_CASES {level, p12, p21, alternative, pairs, power, attained}:
  sum over d of Bin(d; N, p12 + p21) P(reject | d), the conditional test the
  exact binomial test of 1/2 on d trials; attained with conditional 1/2;
- FISHER_CASES {level, p1, p2, n1, n2, alternative, power}: the sum over both
  binomials of 1{p-value <= level}, the p-value from the hypergeometric
  distribution of x1 given x1 + x2: greater (p2 above p1) P(X1 <= x1), less
  P(X1 >= x1),
  two-sided the sum of the tables' probabilities at most the observed one's
  times 1 + 1e-7.
Alternatives: 0 two-sided, 1 greater, 2 less.
Run: python3 exact_tests_reference.py (a minute or so).
"""
import os
from fractions import Fraction as F
from math import comb

TWO_SIDED, GREATER, LESS = 0, 1, 2


def pmf(n, p):
    return [comb(n, k) * p ** k * (1 - p) ** (n - k) for k in range(n + 1)]


def critical(level, p0, alternative, n):
    share = level / 2 if alternative == TWO_SIDED else level
    f = pmf(n, p0)
    lower, upper = -1, n + 1
    if alternative != LESS:
        tail = F(0)
        for k in range(n, -1, -1):
            tail += f[k]
            if tail > share:
                break
            upper = k
    if alternative != GREATER:
        tail = F(0)
        for k in range(n + 1):
            tail += f[k]
            if tail > share:
                break
            lower = k
    return lower, upper


def rejection(lower, upper, n, p):
    f = pmf(n, p)
    return sum(f[:lower + 1]) + sum(f[upper:])


def binomial_power(level, p0, p1, alternative, n):
    lower, upper = critical(level, p0, alternative, n)
    return lower, upper, rejection(lower, upper, n, p1), rejection(lower, upper, n, p0)


def sawtooth(level, p0, p1, alternative, target):
    n = 1
    while binomial_power(level, p0, p1, alternative, n)[2] < target:
        n += 1
    first = n
    bound = max(2 * first, first + 20)
    settled = first
    for m in range(first + 1, bound + 1):
        if binomial_power(level, p0, p1, alternative, m)[2] < target:
            settled = m + 1
    return first, settled, bound


def mcnemar(level, p12, p21, alternative, pairs):
    discordant = p12 + p21
    p = p12 / discordant
    weights = pmf(pairs, discordant)
    power = attained = F(0)
    for d in range(pairs + 1):
        lower, upper = critical(level, F(1, 2), alternative, d)
        power += weights[d] * rejection(lower, upper, d, p)
        attained += weights[d] * rejection(lower, upper, d, F(1, 2))
    return power, attained


def fisher(level, p1, p2, n1, n2, alternative):
    b1, b2 = pmf(n1, p1), pmf(n2, p2)
    power = F(0)
    for s in range(n1 + n2 + 1):
        support = range(max(0, s - n2), min(s, n1) + 1)
        h = {x: F(comb(n1, x) * comb(n2, s - x), comb(n1 + n2, s)) for x in support}
        for x in support:
            if alternative == GREATER:
                pvalue = sum(v for y, v in h.items() if y <= x)
            elif alternative == LESS:
                pvalue = sum(v for y, v in h.items() if y >= x)
            else:
                pvalue = sum(v for v in h.values() if v <= h[x] * (1 + F(1, 10 ** 7)))
            if pvalue <= level:
                power += b1[x] * b2[s - x]
    return power


def d(text):
    return F(text)


BINOMIAL = [('0.05', '0.65', '0.8', GREATER, 20), ('0.05', '0.5', '0.75', TWO_SIDED, 30),
            ('0.0625', '0.5', '0.9', GREATER, 4), ('0.01', '0.3', '0.1', LESS, 57),
            ('0.05', '0.02', '0.08', TWO_SIDED, 150), ('0.1', '0.9', '0.7', TWO_SIDED, 12),
            ('0.05', '0.5', '0.6', GREATER, 1), ('0.2', '0.35', '0.5', TWO_SIDED, 200)]
SAWTOOTH = [('0.05', '0.65', '0.8', GREATER, '0.8'), ('0.05', '0.5', '0.7', TWO_SIDED, '0.9'),
            ('0.025', '0.2', '0.1', LESS, '0.8')]
MCNEMAR = [('0.05', '0.15', '0.05', TWO_SIDED, 50), ('0.05', '0.3', '0.1', GREATER, 40),
           ('0.01', '0.05', '0.2', LESS, 60), ('0.05', '0.12', '0.08', TWO_SIDED, 1),
           ('0.1', '0.45', '0.55', TWO_SIDED, 30)]
FISHER = [('0.05', '0.6', '0.4', 20, 20, TWO_SIDED), ('0.05', '0.7', '0.3', 12, 18, TWO_SIDED),
          ('0.025', '0.5', '0.2', 25, 25, LESS), ('0.05', '0.1', '0.4', 15, 30, GREATER),
          ('0.1', '0.5', '0.5', 10, 10, TWO_SIDED), ('0.05', '0.95', '0.6', 30, 9, TWO_SIDED),
          ('0.01', '0.3', '0.05', 40, 40, TWO_SIDED), ('1e-20', '0.9', '0.1', 45, 45, TWO_SIDED),
          ('1e-20', '0.95', '0.15', 40, 45, LESS)]


def number(x):
    return repr(float(x))


def main():
    lines = ['// Written by exact_tests_reference.py (exact rational enumeration).',
             '// Alternatives: 0 two-sided, 1 greater, 2 less.', '#ifdef BINOMIAL_CASES']
    for level, p0, p1, alt, n in BINOMIAL:
        lower, upper, power, attained = binomial_power(d(level), d(p0), d(p1), alt, n)
        lines.append('{%s, %s, %s, %d, %d, %d, %d, %s, %s},' % (level, p0, p1, alt, n, lower, upper,
                                                                number(power), number(attained)))
    lines += ['#endif', '#ifdef BINOMIAL_SAWTOOTH']
    for level, p0, p1, alt, target in SAWTOOTH:
        first, settled, bound = sawtooth(d(level), d(p0), d(p1), alt, d(target))
        lines.append('{%s, %s, %s, %d, %s, %d, %d, %d},' % (level, p0, p1, alt, target, first, settled, bound))
    lines += ['#endif', '#ifdef MCNEMAR_CASES']
    for level, p12, p21, alt, pairs in MCNEMAR:
        power, attained = mcnemar(d(level), d(p12), d(p21), alt, pairs)
        lines.append('{%s, %s, %s, %d, %d, %s, %s},' % (level, p12, p21, alt, pairs, number(power), number(attained)))
    lines += ['#endif', '#ifdef FISHER_CASES']
    for level, p1, p2, n1, n2, alt in FISHER:
        lines.append('{%s, %s, %s, %d, %d, %d, %s},' % (level, p1, p2, n1, n2, alt,
                                                        number(fisher(d(level), d(p1), d(p2), n1, n2, alt))))
    lines.append('#endif')
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'exact_tests_reference.inc')
    with open(path, 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
