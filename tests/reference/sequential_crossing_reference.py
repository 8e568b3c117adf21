#!/usr/bin/env python3
"""Reference stopping probabilities of group-sequential tests, to 20 digits.

Writes sequential_crossing_reference.inc beside this script: one C++
initializer per case, {timing, lower bounds, upper bounds, drift, the
probabilities of stopping above and below at each look}, read by
tests/power/group_sequential_test.cpp.
Run: python3 sequential_crossing_reference.py (needs python3-mpmath; a few
minutes).

Method, in mpmath at 20 significant digits, by direct quadrature of the
joint normal density of Z_1, ..., Z_K (E[Z_k] = theta sqrt(t_k),
Cov(Z_j, Z_k) = sqrt(t_j / t_k)) written as a chain of conditional normals:
given Z_{k-1} = u, Z_k sqrt(t_k) ~ N(u sqrt(t_{k-1}) + theta (t_k - t_{k-1}),
t_k - t_{k-1}). Looks 1 and 2 are integrated out by nested tanh-sinh
quadrature (mpmath.quad, the intervals split at the conditional means); the
last step is the closed-form normal tail. No grid, no recursion on stored
densities: an independent route to the numbers the recursive integration
computes.
"""
import os

import mpmath as mp

mp.mp.dps = 20
INF = mp.inf


def tail(x):
    """P(Z > x)."""
    return mp.erfc(x / mp.sqrt(2)) / 2


def normal_density(x):
    return mp.exp(-x * x / 2) / mp.sqrt(2 * mp.pi)


def split(lo, hi, centre):
    """Quadrature points from lo to hi with the centre inside when it is."""
    points = [lo]
    if lo < centre < hi:
        points.append(centre)
    points.append(hi)
    return points


def conditional(t_prev, t, drift, u, z):
    """Density of Z_k at z given Z_{k-1} = u."""
    step = t - t_prev
    return mp.sqrt(t / step) * normal_density((z * mp.sqrt(t) - u * mp.sqrt(t_prev) - drift * step) / mp.sqrt(step))


def step_tail(t_prev, t, drift, u, bound, above):
    """P(Z_k beyond bound | Z_{k-1} = u), above or below it."""
    step = t - t_prev
    x = (bound * mp.sqrt(t) - u * mp.sqrt(t_prev) - drift * step) / mp.sqrt(step)
    return tail(x) if above else tail(-x)


def stopping(timing, lower, upper, drift):
    t = [mp.mpf(x) for x in timing]
    lo = [mp.mpf(x) for x in lower]
    hi = [mp.mpf(x) for x in upper]
    theta = mp.mpf(drift)
    result = []
    # Look 1: Z_1 ~ N(theta sqrt(t1), 1).
    m1 = theta * mp.sqrt(t[0])
    result.append((tail(hi[0] - m1), tail(m1 - lo[0])))
    if len(t) >= 2:
        def at2(above):
            def f(u):
                return normal_density(u - m1) * step_tail(t[0], t[1], theta, u, hi[1] if above else lo[1], above)
            return mp.quad(f, split(lo[0], hi[0], m1))
        result.append((at2(True), at2(False)))
    if len(t) >= 3:
        def at3(above):
            def outer(u):
                m2 = (u * mp.sqrt(t[0]) + theta * (t[1] - t[0])) / mp.sqrt(t[1])

                def inner(z):
                    return conditional(t[0], t[1], theta, u, z) * step_tail(t[1], t[2], theta, z,
                                                                             hi[2] if above else lo[2], above)
                return normal_density(u - m1) * mp.quad(inner, split(lo[1], hi[1], m2))
            return mp.quad(outer, split(lo[0], hi[0], m1))
        result.append((at3(True), at3(False)))
    return result


# (timing, lower, upper, drift): bounds of the designs the engine computes
# (O'Brien-Fleming and Pocock constants to 10 digits), with and without a
# futility bound, and steps both wide and narrow between looks.
OBF = 2.0040355796
POCOCK = 2.289478061
CASES = [
    ([1 / 3, 2 / 3, 1.0], [-INF] * 3, [OBF * 3 ** 0.5, OBF * 1.5 ** 0.5, OBF], 0.0),
    ([1 / 3, 2 / 3, 1.0], [-INF] * 3, [OBF * 3 ** 0.5, OBF * 1.5 ** 0.5, OBF], 2.8258625),
    ([1 / 3, 2 / 3, 1.0], [-POCOCK] * 3, [POCOCK] * 3, 0.0),
    ([1 / 3, 2 / 3, 1.0], [-POCOCK] * 3, [POCOCK] * 3, 3.0),
    ([0.2, 0.55, 1.0], [-0.5, 1.0, 2.0], [3.2, 2.4, 2.0], 2.5),
    ([0.2, 0.55, 1.0], [-0.5, 1.0, 2.0], [3.2, 2.4, 2.0], 0.0),
    ([0.3, 0.31, 1.0], [-INF, -INF, -INF], [2.5, 2.5, 2.1], 1.5),
    ([0.95, 1.0], [-2.0, -2.0], [2.0, 2.0], 1.0),
    ([0.5, 1.0], [0.0, 1.9], [2.8, 1.9], -0.7),
]


def cpp(x):
    if x == INF:
        return 'INFINITY'
    if x == -INF:
        return '-INFINITY'
    return repr(float(x))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    lines = ['// Written by sequential_crossing_reference.py (mpmath, 20 digits, nested quadrature):',
             '// {timing, lower, upper, drift, {above, below} at each look}.']
    for timing, lower, upper, drift in CASES:
        probabilities = stopping(timing, lower, upper, drift)
        looks = ', '.join('{%s, %s}' % (mp.nstr(a, 20), mp.nstr(b, 20)) for a, b in probabilities)
        lines.append('{{%s}, {%s}, {%s}, %s, {%s}},' % (
            ', '.join(cpp(x) for x in timing), ', '.join(cpp(x) for x in lower),
            ', '.join(cpp(x) for x in upper), cpp(drift), looks))
        print(lines[-1], flush=True)
    with open(os.path.join(here, 'sequential_crossing_reference.inc'), 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
