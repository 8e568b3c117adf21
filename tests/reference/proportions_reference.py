#!/usr/bin/env python3
"""Reference powers and sizes of the test of two proportions, to 40 digits.

Writes proportions_reference.inc beside this script, read by
tests/power/proportions_fidelity_test.cpp:
- PROPORTIONS_POWER_REFERENCES: {method, alternative, level, p1, p2, ratio, n1, power};
- PROPORTIONS_SIZE_REFERENCES: {method, alternative, level, p1, p2, ratio, target, n1},
  n1 the smallest first-group size whose power reaches the target (0: none
  up to 2^31 - 1).
Run: python3 proportions_reference.py (needs python3-mpmath; some seconds).

Method, in mpmath at 40 significant digits, from the closed forms with
Phi the normal distribution function and r the whole groups' n2/n1, the
second group n2 = R n1 rounded up (a product within 1e-6 above a whole
number taken as that number, the product and the allowance added in
doubles as the program adds them) and at least 1, for the ratio R given;
first groups whose n2 passes 2^31 - 1 have no test and no reference:
- normal approximation, D the difference on the side of the alternative
  (p2 - p1 greater, p1 - p2 less, |p2 - p1| two-sided), k = (r + 1)/(2 sqrt(r n1))
  with the continuity correction and 0 without:
  Phi((D sqrt(r n1) - k - z sqrt((r + 1) pbar (1 - pbar))) / sqrt(r p1 (1 - p1) + p2 (1 - p2))),
  pbar = (r p2 + p1)/(r + 1);
- arcsine: Phi(H sqrt(n1 r/(r + 1)) - z), H = 2 asin sqrt(p2) - 2 asin sqrt(p1)
  signed as D;
where z is the upper level point (level/2 two-sided) found by Newton's method
on log Phi(-z) = log level, so it holds at levels down to 1e-300. The sizes
are found by bisection on the 40-digit power over the sizes where it rises,
and each is checked against the size below it.
"""
import os

import mpmath as mp

mp.mp.dps = 40
LARGEST = 2**31 - 1


def upper_point(level):
    level = mp.mpf(level)
    z = mp.sqrt(-2 * mp.log(level)) if level < mp.mpf('0.3') else mp.mpf(0)
    for _ in range(200):
        step = (mp.log(mp.ncdf(-z)) - mp.log(level)) / (-mp.npdf(z) / mp.ncdf(-z))
        z -= step
        if abs(step) < mp.mpf('1e-35') * (1 + abs(z)):
            break
    return z


def signed(alternative, first, second):
    if alternative == 'greater':
        return second - first
    if alternative == 'less':
        return first - second
    return abs(second - first)


def second_size(ratio, n1):
    """n2 = R n1 rounded up, at least 1; None past the largest size."""
    shifted = float(n1) * ratio + 0.999999
    if not shifted < LARGEST + 1:
        return None
    return max(int(shifted), 1)


def largest_first(ratio):
    """The largest n1 whose second group is a sample size."""
    if second_size(ratio, LARGEST) is not None:
        return LARGEST
    low, high = 0, LARGEST
    while high - low > 1:
        middle = (low + high) // 2
        if second_size(ratio, middle) is None:
            high = middle
        else:
            low = middle
    return low


def power(method, alternative, level, p1, p2, ratio, n1):
    level, p1, p2, n = (mp.mpf(x) for x in (level, p1, p2, n1))
    r = mp.mpf(second_size(ratio, n1)) / n
    z = upper_point(level / 2 if alternative == 'two_sided' else level)
    if method == 'arcsine':
        h = signed(alternative, 2 * mp.asin(mp.sqrt(p1)), 2 * mp.asin(mp.sqrt(p2)))
        return mp.ncdf(h * mp.sqrt(n * r / (r + 1)) - z)
    pbar = (r * p2 + p1) / (r + 1)
    k = (r + 1) / (2 * mp.sqrt(r * n)) if method == 'corrected' else 0
    x = (signed(alternative, p1, p2) * mp.sqrt(r * n) - k - z * mp.sqrt((r + 1) * pbar * (1 - pbar))) \
        / mp.sqrt(r * p1 * (1 - p1) + p2 * (1 - p2))
    return mp.ncdf(x)


def first_size(method, alternative, level, p1, p2, ratio, target):
    """The smallest n1 reaching the target; the power rises up to `high`."""
    high = largest_first(ratio)
    d = signed(alternative, mp.mpf(p1), mp.mpf(p2))
    if d < 0:  # one-sided against the other side: rising up to its peak
        high = 1
        if method == 'corrected':
            peak = (mp.mpf(ratio) + 1) / (2 * mp.mpf(ratio) * abs(d))
            below = max(1, int(mp.floor(peak)))
            high = max((below, below + 1),
                       key=lambda n: power(method, alternative, level, p1, p2, ratio, n))
        # or the last n1 of a one-subject second group, where n1 alone grows
        single = max([n for n in (1, int(1.000001 / ratio) + 1, int(1.000001 / ratio))
                      if 1 <= n <= LARGEST and second_size(ratio, n) == 1], default=0)
        if single >= 1 and power(method, alternative, level, p1, p2, ratio, single) > \
                power(method, alternative, level, p1, p2, ratio, high):
            high = single
    def reaches(n):
        return power(method, alternative, level, p1, p2, ratio, n) >= target
    if not reaches(high):
        return 0
    low = 0
    while high - low > 1:
        middle = (low + high) // 2
        if reaches(middle):
            high = middle
        else:
            low = middle
    assert high == 1 or not reaches(high - 1)
    return high


METHODS = ('corrected', 'uncorrected', 'arcsine')
ALTERNATIVES = ('two_sided', 'greater', 'less')
DESIGNS = [  # p1, p2, ratio
    (0.5, 0.7, 1), (0.4, 0.5, 1.5), (0.5, 0.45, 1), (0.001, 0.029, 2.5),
    (0.05, 0.95, 0.01), (0.5, 0.01, 100), (0.3, 0.3001, 1), (0.999, 0.9, 1000),
]
LEVELS = (0.05, 1e-8, 1e-15, 1e-17, 1e-300, 0.5)
SIZES = (1, 2, 6, 25, 300, 4000, 10**6, LARGEST)
TARGETS = (0.25, 0.8, 0.99)


def cases():
    for method in METHODS:
        for alternative in ALTERNATIVES:
            for p1, p2, ratio in DESIGNS:
                for level in LEVELS:
                    for n1 in SIZES:
                        if second_size(ratio, n1) is not None:
                            yield method, alternative, level, p1, p2, ratio, n1


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    lines = ['// Written by proportions_reference.py (mpmath, 40 digits): the closed forms of the',
             '// three methods. {method, alternative, level, p1, p2, ratio, n1, power}, powers below 1e-300 as 0.',
             'inline constexpr ProportionsReference PROPORTIONS_POWER_REFERENCES[] = {']
    for method, alternative, level, p1, p2, ratio, n1 in cases():
        value = power(method, alternative, level, p1, p2, ratio, n1)
        if value < mp.mpf('1e-300'):
            value = mp.mpf(0)  # below the doubles' range: the test allows 1e-300 absolutely
        lines.append('    {%s, %s, %r, %r, %r, %r, %d, %s},' % (
            'ProportionsMethod::' + method, 'Alternative::' + alternative, level, p1, p2, ratio, n1,
            mp.nstr(value, 20, min_fixed=0, max_fixed=0)))
    lines.append('};')
    lines.append('// {method, alternative, level, p1, p2, ratio, target, n1}: the smallest n1 reaching the target, 0: none.')
    lines.append('inline constexpr ProportionsSizeReference PROPORTIONS_SIZE_REFERENCES[] = {')
    for method in METHODS:
        for alternative in ALTERNATIVES:
            for p1, p2, ratio in DESIGNS:
                for level in (0.05, 1e-15, 1e-300):
                    for target in TARGETS:
                        n = first_size(method, alternative, level, p1, p2, ratio, target)
                        lines.append('    {%s, %s, %r, %r, %r, %r, %r, %d},' % (
                            'ProportionsMethod::' + method, 'Alternative::' + alternative,
                            level, p1, p2, ratio, target, n))
    lines.append('};')
    with open(os.path.join(here, 'proportions_reference.inc'), 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
