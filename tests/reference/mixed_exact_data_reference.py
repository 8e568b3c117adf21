#!/usr/bin/env python3
"""Univariate tests of mixed designs by the "exact data" method.

For each design below, builds a data set of N subjects whose cell means and
pooled within-group covariance (divisor N - G) equal the population's, runs
the classic analysis of variance on it, and writes what it finds:
- mixed_exact_data_designs.inc: {{level, {between levels}, {within levels},
  {cell means}, {sds}, rho, {correlation}}, subjects} per design;
- mixed_exact_data_effects.inc: {design, "effect", lambda, epsilon GG,
  epsilon HF, power uncorrected, power GG, power HF} per effect,
read by tests/power/mixed_design_test.cpp.
Run: python3 mixed_exact_data_reference.py (numpy and scipy; a second).

Method, independent of the engine's contrast matrices:
- the sums of squares from the data in long form by the textbook balanced
  decomposition: an effect's term is the inclusion-exclusion of the marginal
  means of its factors' subsets; its error is subjects-within-groups crossed
  with the effect's within factors (subjects within groups alone for an
  effect of between factors only), whose term subtracts the between cell's
  marginal mean from the subject's one for every subset;
- lambda = SS_effect / (SS_error / df_error), the noncentrality at which the
  statistic of these exact data is its expectation's;
- epsilon (Greenhouse-Geisser) from the eigenvalues (numpy's eigvalsh) of the
  data's covariance projected on contrasts of the effect's within factors
  (an orthonormal basis from a QR factorization of random centred columns);
  Huynh-Feldt with Lecoutre's correction, ((nu + 1) u e - 2)/(u (nu - u e)), at most 1;
- powers with scipy's noncentral F: the statistic F(e df1, e df2, e lambda),
  the critical value of F(df1, df2), F(e df1, e df2) or F(e_HF df1, e_HF df2).
"""
import itertools
import os

import numpy as np
from scipy import stats

RNG = np.random.default_rng(20261214)


def ar1(w, phi):
    return np.array([[phi ** abs(i - j) for j in range(w)] for i in range(w)])


def unstructured(w):
    a = RNG.normal(size=(w, w + 3))
    c = a @ a.T
    d = np.sqrt(np.diag(c))
    return c / np.outer(d, d)


def rounded(x):
    return np.round(x, 3)


DESIGNS = [
    # level, between, within, means, sds, rho, correlation (None: compound symmetry), subjects
    dict(level=0.05, between=[3], within=[2, 7], means=rounded(RNG.normal(10, 1, 42)),
         sd=rounded(RNG.uniform(1.5, 3, 14)), rho=0, corr=np.round(0.5 * ar1(14, 0.8) + 0.5 * np.eye(14), 6), n=30),
    dict(level=0.05, between=[], within=[4], means=np.array([0, 0.3, 0.5, 0.55]), sd=np.array([1.0]), rho=0,
         corr=np.round(unstructured(4), 6), n=12),
    dict(level=0.01, between=[2, 2], within=[3], means=rounded(RNG.normal(0, 1, 12)), sd=np.array([2.0]), rho=0.4,
         corr=None, n=24),
    dict(level=0.05, between=[2], within=[3], means=np.array([1, 2, 3, 1.5, 2, 2.5]), sd=np.array([1, 1.5, 2.0]),
         rho=0, corr=np.round(unstructured(3), 6), n=20),
    dict(level=0.05, between=[3], within=[4], means=rounded(RNG.normal(0, 0.5, 12)), sd=np.array([1.0]), rho=0,
         corr=np.round(ar1(4, 0.6), 6), n=27),
]


def correlation_of(d):
    w = int(np.prod(d['within']))
    return d['corr'] if d['corr'] is not None else (1 - d['rho']) * np.eye(w) + d['rho'] * np.ones((w, w))


def exact_data(d):
    """y[subject, within cell] and each subject's between cell."""
    g = int(np.prod(d['between'])) if d['between'] else 1
    w = int(np.prod(d['within']))
    n = d['n'] // g
    sigma = np.outer(d['sd'], d['sd']) * correlation_of(d) if len(d['sd']) > 1 else d['sd'][0] ** 2 * correlation_of(d)
    z = [RNG.normal(size=(n, w)) for _ in range(g)]
    z = [zi - zi.mean(axis=0) for zi in z]
    pooled = sum(zi.T @ zi for zi in z)
    vals, vecs = np.linalg.eigh(pooled)
    whiten = vecs @ np.diag(1 / np.sqrt(vals)) @ vecs.T * np.sqrt(d['n'] - g)
    root = np.linalg.cholesky(sigma)
    means = np.asarray(d['means']).reshape(g, w)
    y = np.vstack([means[c] + z[c] @ whiten @ root.T for c in range(g)])
    cell = np.repeat(np.arange(g), n)
    return y, cell, sigma


def marginal(table, keep):
    """Means over the axes not in `keep`, broadcast back to the table's shape."""
    axes = tuple(a for a in range(table.ndim) if a not in keep)
    return table.mean(axis=axes, keepdims=True) if axes else table


def term(table, axes):
    """The inclusion-exclusion term of the factors on `axes`."""
    out = np.zeros(table.shape)
    for size in range(len(axes) + 1):
        for subset in itertools.combinations(axes, size):
            out = out + (-1) ** (len(axes) - size) * marginal(table, subset)
    return out


def analyse(d):
    y, cell, sigma = exact_data(d)
    nb, nw = len(d['between']), len(d['within'])
    g = int(np.prod(d['between'])) if d['between'] else 1
    n = d['n'] // g
    nu = d['n'] - g
    # y as an array [between factors..., subject within cell, within factors...]
    shape = list(d['between']) + [n] + list(d['within'])
    data = y.reshape(shape)
    cell_means = data.mean(axis=nb, keepdims=True)
    subject_axis = nb
    rows = []
    factors = list(range(nb)) + [nb + 1 + j for j in range(nw)]
    names = ['B%d' % (i + 1) for i in range(nb)] + ['W%d' % (j + 1) for j in range(nw)]
    for size in range(1, len(factors) + 1):
        for pick in itertools.combinations(range(len(factors)), size):
            axes = [factors[p] for p in pick]
            name = ':'.join(names[p] for p in pick)
            ss_effect = np.sum(np.broadcast_to(term(cell_means, axes), data.shape) ** 2)
            within_axes = [a for a in axes if a > nb]
            between_axes = list(range(nb))
            error = np.zeros(data.shape)
            for s in range(len(within_axes) + 1):
                for subset in itertools.combinations(within_axes, s):
                    sign = (-1) ** (len(within_axes) - s)
                    error = error + sign * (marginal(data, between_axes + [subject_axis] + list(subset)) -
                                            marginal(data, between_axes + list(subset)))
            ss_error = np.sum(error ** 2)
            a = int(np.prod([d['between'][p] - 1 for p in pick if p < nb]))
            u = int(np.prod([d['within'][p - nb] - 1 for p in pick if p >= nb]))
            df1, df2 = a * u, nu * u
            lam = ss_effect / (ss_error / df2)
            # epsilon from the data's covariance on contrasts of the effect's within factors
            sample = sum(((y[cell == c] - y[cell == c].mean(axis=0)).T @ (y[cell == c] - y[cell == c].mean(axis=0)))
                         for c in range(g)) / nu
            basis = np.ones((1, 1))
            for j, levels in enumerate(d['within']):
                if nb + j in pick:
                    q, _ = np.linalg.qr(np.hstack([np.ones((levels, 1)), RNG.normal(size=(levels, levels - 1))]))
                    part = q[:, 1:]
                else:
                    part = np.ones((levels, 1)) / np.sqrt(levels)
                basis = np.kron(basis, part)
            ev = np.linalg.eigvalsh(basis.T @ sample @ basis)
            eps = ev.sum() ** 2 / (len(ev) * np.sum(ev ** 2))
            below = u * (nu - u * eps)
            eps_hf = min(1.0, ((nu + 1) * u * eps - 2) / below) if below > 0 else 1.0
            eps_hf = max(eps_hf, eps)
            alpha = d['level']

            def power(c):
                crit = stats.f.isf(alpha, c * df1, c * df2)
                return stats.ncf.sf(crit, eps * df1, eps * df2, eps * lam)

            rows.append((name, lam, eps, eps_hf, power(1.0), power(eps), power(eps_hf)))
    return rows


def cpp_list(values):
    return '{' + ', '.join(repr(float(v)) for v in np.ravel(values)) + '}'


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    designs = ['// Written by mixed_exact_data_reference.py: {{level, {between}, {within}, {cell means}, {sds}, rho,',
               '// {correlation, empty for compound symmetry}}, subjects}.']
    effects = ['// Written by mixed_exact_data_reference.py (the exact-data analysis of variance, numpy and scipy):',
               '// {design, effect, lambda, epsilon GG, epsilon HF, power uncorrected, power GG, power HF}.']
    for index, d in enumerate(DESIGNS):
        corr = [] if d['corr'] is None else d['corr']
        designs.append('{{%r, {%s}, {%s}, %s, %s, %r, %s}, %d},' % (
            d['level'], ', '.join(map(str, d['between'])), ', '.join(map(str, d['within'])),
            cpp_list(d['means']), cpp_list(d['sd']), d['rho'], cpp_list(corr), d['n']))
        for name, lam, eps, eps_hf, p1, p2, p3 in analyse(d):
            effects.append('{%d, "%s", %.17g, %.17g, %.17g, %.17g, %.17g, %.17g},' % (index, name, lam, eps, eps_hf, p1, p2, p3))
    with open(os.path.join(here, 'mixed_exact_data_designs.inc'), 'w') as out:
        out.write('\n'.join(designs) + '\n')
    with open(os.path.join(here, 'mixed_exact_data_effects.inc'), 'w') as out:
        out.write('\n'.join(effects) + '\n')


if __name__ == '__main__':
    main()
