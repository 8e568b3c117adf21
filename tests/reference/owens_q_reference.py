#!/usr/bin/env python3
"""Reference values of Owen's Q function and of the power of two one-sided
t tests (equivalence), to 30 significant digits.

Writes owens_q_reference.inc beside this script, read by
tests/distributions/owens_q_test.cpp and tests/power/equivalence_test.cpp:
- OWENS_Q_CASES: {nu, t, delta, a, b, Q} with
  Q = integral_a^b Phi(t x / sqrt(nu) - delta) chi_nu(x) dx,
  chi_nu(x) = x^(nu-1) exp(-x^2/2) / (2^(nu/2-1) Gamma(nu/2)),
  by mpmath's tanh-sinh quadrature at 50 digits (values below 1e-300
  written as 0), the interval split at the
  chi density's mode and at the points one, three and eight of its standard
  deviations away (b = inf is written as a negative number, -1);
- TOST_CASES: {nu, t, delta1, delta2, power} with t the upper alpha point of
  Student's t (alpha and the design in the C++ table), computed the other
  way round from the program: over the normal variable z first,
  power = integral_{-delta1}^{-delta2} phi(z) P(chi2_nu < nu s(z)^2) dz,
  s(z) = min(z + delta1, -z - delta2) / t,
  the chi-square distribution by mpmath's regularized incomplete gamma, the
  interval split at its kink z = -(delta1 + delta2)/2.
Run: python3 owens_q_reference.py (needs python3-mpmath; some seconds).
"""
import os

import mpmath as mp

mp.mp.dps = 50


def chi_density(nu, x):
    nu = mp.mpf(nu)
    return mp.exp((nu - 1) * mp.log(x) - x * x / 2 - (nu / 2 - 1) * mp.log(2) - mp.loggamma(nu / 2))


def owens_q(nu, t, delta, a, b):
    nu, t, delta = mp.mpf(nu), mp.mpf(t), mp.mpf(delta)
    mode = mp.sqrt(nu - 1)
    inner = [mode + k for k in (-8, -3, -1, 0, 1, 3, 8) if a < mode + k < b]
    f = lambda x: mp.ncdf(t * x / mp.sqrt(nu) - delta) * chi_density(nu, x)
    return mp.quad(f, [mp.mpf(a)] + inner + [b])


def t_upper_point(alpha, nu):
    nu = mp.mpf(nu)
    # P(T > t) = I_{nu/(nu+t^2)}(nu/2, 1/2) / 2
    upper = lambda t: mp.betainc(nu / 2, mp.mpf(1) / 2, 0, nu / (nu + t * t), regularized=True) / 2 - alpha
    lo, hi = mp.mpf('1e-8'), mp.mpf('1e8')  # bisection on ln t: P(T > t) falls as t grows
    for _ in range(250):
        mid = mp.sqrt(lo * hi)
        if upper(mid) > 0:
            lo = mid
        else:
            hi = mid
    return mp.sqrt(lo * hi)


def tost_power(nu, t, delta1, delta2):
    nu, t, delta1, delta2 = mp.mpf(nu), mp.mpf(t), mp.mpf(delta1), mp.mpf(delta2)
    lo, hi = -delta1, -delta2
    if not lo < hi:
        return mp.mpf(0)
    kink = -(delta1 + delta2) / 2

    def f(z):
        s = min(z + delta1, -z - delta2) / t
        return mp.npdf(z) * mp.gammainc(nu / 2, 0, nu * s * s / 2, regularized=True)

    return mp.quad(f, [lo, kink, hi])


# {nu, t, delta, a, b}: small and large degrees of freedom, both signs of t
# and delta, tails, finite and infinite upper limits.
Q_ARGUMENTS = [
    (1, 1.5, 0.5, 0, 2.0), (1, -2.0, -1.0, 0, mp.inf), (2, 2.919985580355, 3.0, 0, 4.1),
    (3, 1.0, 0.0, 0.5, 2.5), (5, -1.8, -4.0, 0, 3.3), (10, 1.812461122811, 6.2, 0, 5.0),
    (18, 1.734063606617, -2.3, 0, 7.9), (28, -1.701130934266, 1.7, 0, 12.0),
    (50, 2.5, 10.0, 0, mp.inf), (120, -1.657650968, -8.0, 0, 11.5), (1000, 1.646379, 40.0, 0, 31.7),
    (10000, -1.645, 2.0, 99.0, 100.5), (10000, 3.0, 60.0, 0, mp.inf), (7, 0.0, 1.0, 0, 2.6),
    (30000000, -2.5, 2.2, 0, mp.inf), (30000000, 1.645, 0.5, 0, 5477.5), (6000000000, 2.0, 1.0, 0, mp.inf),
    (6000000000, -1.0, -3.0, 77459.0, 77460.2),
]

# {nu, t-level alpha, delta1, delta2}: powers from near 0 to near 1.
TOST_ARGUMENTS = [
    (1, 0.05, 6.0, -6.0), (3, 0.05, 4.0, -2.0), (18, 0.05, 4.2, -3.3), (28, 0.05, 2.313, -3.529),
    (28, 0.1, 0.6, -0.4), (56, 0.05, 7.7, -7.7), (100, 0.025, 1.0, -9.0), (596, 0.05, 3.0, -3.0),
    (2000, 0.01, 5.0, -40.0), (9, 0.05, -0.5, -4.5), (40, 0.2, 9.0, 0.3),
]


def number(x, digits=30):
    if abs(x) < mp.mpf('1e-300'):
        return '0.0'  # below the doubles' normal range
    return mp.nstr(mp.mpf(x), digits, min_fixed=-5, max_fixed=20, strip_zeros=False)


def main():
    lines = ['// Written by owens_q_reference.py (mpmath, 50 digits, printed to 30).',
             '#ifdef OWENS_Q_CASES',
             '// {nu, t, delta, a, b (negative: infinity), Q}']
    for nu, t, delta, a, b in Q_ARGUMENTS:
        q = owens_q(nu, t, delta, a, b)
        bb = -1 if b == mp.inf else b
        lines.append('{%s, %s, %s, %s, %s, %s},' % (nu, repr(float(t)), repr(float(delta)), repr(float(a)),
                                                    repr(float(bb)), number(q)))
    lines += ['#endif', '#ifdef TOST_CASES', '// {nu, alpha, t, delta1, delta2, power}']
    for nu, alpha, delta1, delta2 in TOST_ARGUMENTS:
        t = t_upper_point(mp.mpf(alpha), nu)
        lines.append('{%s, %s, %s, %s, %s, %s},' % (nu, repr(alpha), number(t, 20), repr(float(delta1)),
                                                    repr(float(delta2)), number(tost_power(nu, t, delta1, delta2))))
    lines.append('#endif')
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'owens_q_reference.inc')
    with open(path, 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
