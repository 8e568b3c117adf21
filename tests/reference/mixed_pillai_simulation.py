#!/usr/bin/env python3
"""Simulated powers of Pillai's trace test in mixed designs.

Draws data sets from the populations of mixed_exact_data_reference.py's
designs (multivariate normal within cells, its cell means and covariance) and
runs the multivariate test of an effect on each: Pillai's trace
V = tr(H (H + E)^-1) of the effect's hypothesis and error matrices on
orthonormal contrasts of its within factors, turned into
F = (V/(s - V)) (df2/df1), df1 = a u, df2 = s (nu - u + s), and rejected above
the central F's upper level point. Writes mixed_pillai_simulation.inc:
{design, "effect", subjects, simulated power, its standard error} per case,
read by tests/power/mixed_design_test.cpp, which checks the noncentral F
approximation against it.
Run: python3 mixed_pillai_simulation.py (numpy and scipy; a minute).
"""
import os

import numpy as np
from scipy import stats

import mixed_exact_data_reference as ref

REPLICATIONS = 40000
BATCH = 2000
RNG = np.random.default_rng(7)

# design index, effect (its factors by name), subjects
CASES = [(4, 'B1:W1', 27), (4, 'B1:W1', 45), (0, 'B1:W2', 18), (0, 'B1:W1:W2', 24), (5, 'B1:W1', 40), (5, 'B1:W1', 80)]

ref.DESIGNS.append(dict(level=0.05, between=[4], within=[4],
                        means=np.array([0, .2, .4, .6, 0, 0, 0, 0, .3, .3, .1, 0, .2, 0, .2, 0]),
                        sd=np.array([1.0]), rho=0.3, corr=None, n=40))


def contrasts(levels, in_effect):
    if not in_effect:
        return np.ones((levels, 1)) / np.sqrt(levels)
    q, _ = np.linalg.qr(np.hstack([np.ones((levels, 1)), RNG.normal(size=(levels, levels - 1))]))
    return q[:, 1:]


def simulate(d, effect, n_total):
    names = ['B%d' % (i + 1) for i in range(len(d['between']))] + ['W%d' % (j + 1) for j in range(len(d['within']))]
    picked = set(effect.split(':'))
    c = np.ones((1, 1))
    for i, levels in enumerate(d['between']):
        c = np.kron(c, contrasts(levels, names[i] in picked))
    c = c.T  # a x G
    u = np.ones((1, 1))
    for j, levels in enumerate(d['within']):
        u = np.kron(u, contrasts(levels, names[len(d['between']) + j] in picked))
    g = int(np.prod(d['between'])) if d['between'] else 1
    w = int(np.prod(d['within']))
    n = n_total // g
    nu = n_total - g
    corr = ref.correlation_of(d)
    sd = d['sd'] if len(d['sd']) > 1 else np.repeat(d['sd'][0], w)
    root = np.linalg.cholesky(np.outer(sd, sd) * corr)
    means = np.asarray(d['means']).reshape(g, w)
    a, uu = c.shape[0], u.shape[1]
    s = min(a, uu)
    df1, df2 = a * uu, s * (nu - uu + s)
    critical = stats.f.isf(d['level'], df1, df2)
    rejected = 0
    for _ in range(REPLICATIONS // BATCH):
        y = means[None, :, None, :] + RNG.normal(size=(BATCH, g, n, w)) @ root.T
        cell = y.mean(axis=2)                                     # BATCH x G x W
        resid = y - cell[:, :, None, :]
        e = np.einsum('bgiw,bgiv->bwv', resid, resid)             # error SSCP
        b = np.einsum('ag,bgw,wu->bau', c, cell, u)
        h = n * np.einsum('bau,bav->buv', b, b)
        eu = np.einsum('wu,bwv,vt->but', u, e, u)
        v = np.trace(np.linalg.solve(h + eu, h), axis1=1, axis2=2)
        f = (v / (s - v)) * (df2 / df1)
        rejected += int(np.sum(f > critical))
    p = rejected / REPLICATIONS
    return p, np.sqrt(p * (1 - p) / REPLICATIONS)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    lines = ['// Written by mixed_pillai_simulation.py (%d data sets per case): {design, effect, subjects,' % REPLICATIONS,
             '// simulated power of Pillai\'s trace test, standard error}; design 5 is the script\'s own 4 x 4 design',
             '// {0.05, {4}, {4}, {0, .2, .4, .6, 0, 0, 0, 0, .3, .3, .1, 0, .2, 0, .2, 0}, {1}, 0.3, {}, 40}.']
    for index, effect, subjects in CASES:
        p, se = simulate(ref.DESIGNS[index], effect, subjects)
        lines.append('{%d, "%s", %d, %.5f, %.5f},' % (index, effect, subjects, p, se))
    with open(os.path.join(here, 'mixed_pillai_simulation.inc'), 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
