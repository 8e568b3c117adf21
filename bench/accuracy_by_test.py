#!/usr/bin/env python3
"""Largest error of each test's power against an independent reference.

For each test of the catalogue beyond those the README's accuracy section
measures elsewhere, the module's power (the engine the command line runs) is
compared with a reference computed apart from it: the tables written once by
tests/reference/*.py (exact rational enumeration, mpmath at 25 to 40 digits,
the exact-data analysis of variance, or simulation), or values computed here:
the published closed form with scipy's normal, scipy's noncentral
chi-square, Student's t by mpmath quadrature at 30 digits, and a
group-sequential design's level and power from its printed boundaries by
scipy's adaptive quadrature. Prints one line a test: the cases, the largest
absolute error and the reference; for the simulation, also the largest
distance in its standard errors.

Usage: PYTHONPATH=build/release/python python3 bench/accuracy_by_test.py
Takes some 30 seconds (the mpmath quadratures).
"""
import itertools
import math
import pathlib
import re

import mpmath
from scipy import integrate, stats

import quorvan

mpmath.mp.dps = 30

REFERENCE = pathlib.Path(__file__).resolve().parent.parent / "tests" / "reference"
ALTERNATIVES = ["two-sided", "greater", "less"]  # the tables' codes 0, 1, 2
Z = stats.norm


def inc_rows(name, section=None):
    """The rows of a reference table: each "{...}" line's numbers, in order
    (Alternative::x as its code, nested braces flattened)."""
    text = (REFERENCE / name).read_text()
    if section:
        text = text.split("#ifdef " + section, 1)[1].split("#endif", 1)[0]
    rows = []
    for line in text.splitlines():
        if not line.startswith("{"):
            continue
        line = re.sub(r"Alternative::(\w+)", lambda m: str(ALTERNATIVES.index(m.group(1).replace("_", "-"))), line)
        rows.append([float(x) for x in re.findall(r"-?(?:\d+\.?\d*(?:[eE][-+]?\d+)?|INFINITY)", line)
                     if x not in ("INFINITY", "-INFINITY")])
    return rows


def largest(pairs):
    """(cases, largest |computed − reference|) of (computed, reference) pairs."""
    pairs = list(pairs)
    return len(pairs), max(abs(a - b) for a, b in pairs)


def two_tails(mean, z):
    """P(|N(mean, 1)| > z)."""
    return Z.sf(z - mean) + Z.cdf(-z - mean)


# Student's t in mpmath at 30 digits (scipy 1.10's t quantile is off by
# some 5e-10 relatively at 58 degrees of freedom, more than the errors measured).

def t_upper(a, df):
    """t with P(T ≥ t) = a, ν = df (real): a root of the incomplete beta."""
    df = mpmath.mpf(df)
    tail = lambda t: mpmath.betainc(df / 2, 0.5, 0, df / (df + t * t), regularized=True) / 2 - a
    return mpmath.findroot(tail, stats.t.isf(a, float(df)))


def chi_integral(f, df, top=mpmath.inf):
    """∫ f(x)·χ_ν(x) dx from 0 to top, χ_ν the density of the chi variable."""
    df = mpmath.mpf(df)
    log_norm = (1 - df / 2) * mpmath.log(2) - mpmath.loggamma(df / 2)
    density = lambda x: mpmath.exp(log_norm + (df - 1) * mpmath.log(x) - x * x / 2) if x > 0 else mpmath.mpf(0)
    mode = mpmath.sqrt(df - 1)
    points = [0] + [p for p in (mode - 8, mode - 3, mode, mode + 3, mode + 8) if 0 < p < top] + [top]
    return mpmath.quad(lambda x: f(x) * density(x), points)


def nct_sf(t, df, delta):
    """P(T' ≥ t), T' noncentral t: E[Φ(δ − t·X/√ν)]."""
    return chi_integral(lambda x: mpmath.ncdf(delta - t * x / mpmath.sqrt(df)), df)


def t_power(df, delta, a):
    """Two-sided t test power, both tails of the noncentral t (real df)."""
    t = t_upper(a / 2, df)
    return float(nct_sf(t, df, delta) + nct_sf(t, df, -delta))


# Exact tests: exact rational enumeration (tests/reference/exact_tests_reference.py).

def binomial():
    return largest((quorvan.power("binomial", int(n), level=a, p0=p0, p1=p1, alternative=ALTERNATIVES[int(s)]), power)
                   for a, p0, p1, s, n, _, _, power, _ in inc_rows("exact_tests_reference.inc", "BINOMIAL_CASES"))


def mcnemar():
    return largest((quorvan.power("mcnemar", int(n), level=a, p12=p12, p21=p21, alternative=ALTERNATIVES[int(s)]),
                    power)
                   for a, p12, p21, s, n, power, _ in inc_rows("exact_tests_reference.inc", "MCNEMAR_CASES"))


def fisher():
    return largest((quorvan.power("fisher", int(n1), level=a, p1=p1, p2=p2, ratio=n2 / n1,
                                  alternative=ALTERNATIVES[int(s)]), power)
                   for a, p1, p2, n1, n2, s, power in inc_rows("exact_tests_reference.inc", "FISHER_CASES")
                   if p1 != p2)


# mpmath references written by tests/reference/*.py.

def noninferiority_proportions():
    scales = ["difference", "ratio", "odds-ratio"]
    pairs = []
    for a, p1, p2, n1, n2, scale, bound, s, _, _, power in inc_rows("noninferiority_reference.inc"):
        alternative = ALTERNATIVES[int(s)]
        neutral = 0 if scale == 0 else 1  # the bound of no difference on the scale
        superiority = (bound > neutral) == (alternative == "greater")
        margin = abs(bound - neutral) if scale == 0 else (bound if bound < 1 else 1 / bound)
        pairs.append((quorvan.power("noninferiority-proportions", int(n1), level=a, p1=p1, p2=p2, ratio=n2 / n1,
                                    scale=scales[int(scale)], margin=margin, superiority=superiority,
                                    alternative=alternative), power))
    return largest(pairs)


def correlation_rho0():
    return largest((quorvan.power("correlation", int(n), level=a, rho0=rho0, rho=rho, alternative=ALTERNATIVES[int(s)]),
                    power) for n, a, rho0, rho, s, power in inc_rows("correlation_null_reference.inc"))


def cluster():
    return largest((quorvan.power("cluster", int(j), level=a, cluster_size=m, icc=icc, d=d, cluster_cv=cv,
                                  alternative=ALTERNATIVES[int(s)]), power)
                   for a, j, m, icc, d, cv, s, power in inc_rows("regressions_reference.inc", "CLUSTER_REFERENCE"))


def rmsea():
    return largest((quorvan.power("rmsea", int(n), level=a, df=df, rmsea0=e0, rmsea1=e1), power)
                   for a, df, n, e0, e1, power in inc_rows("regressions_reference.inc", "RMSEA_REFERENCE"))


def repeated(effects):
    names = ["within", "between", "interaction"]
    pairs = []
    for effect, k, m, f, rho, eps, n, a, power in inc_rows("repeated_measures_reference.inc"):
        if int(effect) not in effects:
            continue
        if effect == 3:
            computed = quorvan.power("ancova", int(n), level=a, groups=int(k), covariates=int(m), f=f)
        else:
            computed = quorvan.power("rmanova", int(n), level=a, groups=int(k), measures=int(m), rho=rho,
                                     epsilon=eps, effect=names[int(effect)], f=f)
        pairs.append((computed, power))
    return largest(pairs)


# Closed forms and integrals computed here.

def chisq():
    pairs = []
    for df, w, n, a in itertools.product([1, 3, 10, 40], [0.1, 0.3, 0.5], [20, 100, 1000], [0.05, 0.01, 1e-6]):
        pairs.append((quorvan.power("chisq", n, level=a, df=df, w=w),
                      stats.ncx2.sf(stats.chi2.isf(a, df), df, w * w * n)))
    return largest(pairs)


def correlations():
    pairs = []
    for rho1, rho2, r, n, a in itertools.product([0.1, 0.5], [-0.2, 0.3, 0.8], [1, 2.5], [10, 50, 400], [0.05, 0.001]):
        n2 = math.ceil(r * n)
        mean = (math.atanh(rho1) - math.atanh(rho2)) / math.sqrt(1 / (n - 3) + 1 / (n2 - 3))
        pairs.append((quorvan.power("correlations", n, level=a, rho1=rho1, rho2=rho2, ratio=r),
                      two_tails(mean, Z.isf(a / 2))))
    return largest(pairs)


def steiger_power(upper, n, level, alternative):
    """Steiger's Z for r12 against r13 (3 variables) or r34 (4): mean and
    spread under the alternative, Pearson and Filon's covariance of the two
    Fisher z at the pooled correlation (null) and at the matrix's own."""
    def covariance(r):
        if len(r) == 3:
            r12, r13, r23 = r
            psi = r23 * (1 - r12 ** 2 - r13 ** 2) - 0.5 * r12 * r13 * (1 - r12 ** 2 - r13 ** 2 - r23 ** 2)
            return psi / ((1 - r12 ** 2) * (1 - r13 ** 2))
        r12, r13, r14, r23, r24, r34 = r
        psi = 0.5 * ((r13 - r12 * r23) * (r24 - r23 * r34) + (r14 - r13 * r34) * (r23 - r12 * r13)
                     + (r13 - r14 * r34) * (r24 - r12 * r14) + (r14 - r12 * r24) * (r23 - r24 * r34))
        return psi / ((1 - r12 ** 2) * (1 - r34 ** 2))
    second = 1 if len(upper) == 3 else 5
    pooled = list(upper)
    pooled[0] = pooled[second] = (upper[0] + upper[second]) / 2
    null_spread = math.sqrt(2 - 2 * covariance(pooled))
    mean = math.sqrt(n - 3) * (math.atanh(upper[0]) - math.atanh(upper[second])) / null_spread
    sd = math.sqrt(2 - 2 * covariance(upper)) / null_spread
    if alternative == "two-sided":
        z = Z.isf(level / 2)
        return Z.sf((z - mean) / sd) + Z.cdf((-z - mean) / sd)
    z = Z.isf(level)
    return Z.sf((z - mean) / sd) if alternative == "greater" else Z.cdf((-z - mean) / sd)


def dependent_correlations():
    pairs = []
    matrices = [[0.5, 0.3, 0.4], [0.2, 0.5, -0.3], [0.6, 0.1, 0.7],
                [0.5, 0.2, 0.2, 0.2, 0.2, 0.3], [0.6, 0.35, 0.1, 0.45, 0.3, 0.2]]
    for upper, rho2, n, a, alternative in itertools.product(matrices, [0.05, 0.3, 0.45], [20, 150, 1000],
                                                            [0.05, 0.001], ALTERNATIVES):
        second = 1 if len(upper) == 3 else 5
        if rho2 == upper[0]:
            continue
        matrix = list(upper)
        matrix[second] = rho2
        try:
            computed = quorvan.power("dependent-correlations", n, level=a, upper_triangle=upper, rho2=rho2,
                                     alternative=alternative)
        except ValueError:
            continue  # refused: not positive definite, or the alternative's side
        pairs.append((computed, steiger_power(matrix, n, a, alternative)))
    return largest(pairs)


def survival():
    # Schoenfeld e = −ln(HR)·√r/(1 + r), Freedman e = (1 − HR)·√r/(1 + r·HR):
    # two-sided power at D events, both tails.
    pairs = []
    for hr, r, d, a, method in itertools.product([0.5, 0.8, 1.3], [1, 2], [20, 100, 800], [0.05, 0.01],
                                                 ["schoenfeld", "freedman"]):
        e = -math.log(hr) * math.sqrt(r) / (1 + r) if method == "schoenfeld" else (1 - hr) * math.sqrt(r) / (1 + r * hr)
        pairs.append((quorvan.power("survival", d, level=a, hazard_ratio=hr, ratio=r, method=method,
                                    event_probability=1), two_tails(e * math.sqrt(d), Z.isf(a / 2))))
    return largest(pairs)


def rates():
    # Zhu and Lakkis: Φ((√N0·|ln RR| − z·√V0)/√V1), one tail, z = z(1 − α/2).
    pairs = []
    for rr, mu0, t, k, r, a, way in itertools.product([0.6, 1.5], [0.5, 2], [1, 3], [0, 0.4], [1, 2], [0.05],
                                                      [1, 2, 3]):
        for n0 in [20, 200]:
            r_whole = math.ceil(r * n0) / n0
            mu1 = rr * mu0
            v1 = (1 / t) * (1 / mu0 + 1 / (r_whole * mu1)) + (1 + r_whole) * k / r_whole
            v0 = {1: v1,
                  2: (1 / t) * (1 + 1 / r_whole) / mu0 + (1 + r_whole) * k / r_whole,
                  3: (1 / t) * (1 + r_whole) ** 2 / (r_whole * (mu0 + r_whole * mu1)) + (1 + r_whole) * k / r_whole}[way]
            reference = Z.cdf((math.sqrt(n0) * abs(math.log(rr)) - Z.isf(a / 2) * math.sqrt(v0)) / math.sqrt(v1))
            pairs.append((quorvan.power("rates", n0, level=a, rate_ratio=rr, base_rate=mu0, exposure=t,
                                        dispersion=k, ratio=r, null_variance=str(way)), reference))
    return largest(pairs)


def normal_x_information(b0, b1):
    """Logistic, normal X: V = (I⁻¹)₁₁ of the information E[p(1 − p)(1, X)(1, X)ᵀ]
    and p̄ = E[p], by mpmath quadrature."""
    p = lambda x: 1 / (1 + mpmath.exp(-(b0 + b1 * x)))
    moment = lambda k: mpmath.quad(lambda x: mpmath.npdf(x) * p(x) * (1 - p(x)) * x ** k, [-mpmath.inf, 0, mpmath.inf])
    i00, i01, i11 = moment(0), moment(1), moment(2)
    p_bar = mpmath.quad(lambda x: mpmath.npdf(x) * p(x), [-mpmath.inf, 0, mpmath.inf])
    return float(i00 / (i00 * i11 - i01 ** 2)), float(p_bar)


def logistic():
    # Hsieh (normal X): Φ(√(N·p0(1 − p0))·|β1| − z), one tail; (binary X):
    # his formula solved for z(β); Demidenko: both tails of N(√N·|β1|/√V, 1),
    # corrected with the variance V0/V, V0 = 1/(p̄(1 − p̄)).
    pairs = []
    for odds, p0, n, a in itertools.product([1.3, 2, 0.7], [0.1, 0.5], [50, 300], [0.05, 0.01]):
        z = Z.isf(a / 2)
        b1 = math.log(odds)
        pairs.append((quorvan.power("logistic", n, level=a, p0=p0, odds_ratio=odds),
                      Z.cdf(math.sqrt(n * p0 * (1 - p0)) * abs(b1) - z)))
        v, p_bar = normal_x_information(math.log(p0 / (1 - p0)), b1)
        mean, spread = math.sqrt(n) * abs(b1) / math.sqrt(v), math.sqrt(1 / (p_bar * (1 - p_bar)) / v)
        pairs.append((quorvan.power("logistic", n, level=a, p0=p0, odds_ratio=odds, method="demidenko"),
                      Z.cdf(mean - z) + Z.cdf(-mean - z)))
        pairs.append((quorvan.power("logistic", n, level=a, p0=p0, odds_ratio=odds, method="demidenko-corrected"),
                      Z.cdf((mean - z) / spread) + Z.cdf((-mean - z) / spread)))
        for b, p1 in [(0.4, p0 * 1.5), (0.2, p0 * 0.6)]:
            p_bar = (1 - b) * p0 + b * p1
            z_beta = ((math.sqrt(n * (p1 - p0) ** 2 * (1 - b)) - z * math.sqrt(p_bar * (1 - p_bar) / b))
                      / math.sqrt(p0 * (1 - p0) + p1 * (1 - p1) * (1 - b) / b))
            pairs.append((quorvan.power("logistic", n, level=a, p0=p0, p1=p1, x_proportion=b), Z.cdf(z_beta)))
    return largest(pairs)


def poisson():
    # Normal X: V(0) = 1/(t·e^β0), V = e^(−β1²/2)/(t·e^β0) (the information
    # t·e^(β0 + β1²/2)·[[1, β1], [β1, 1 + β1²]]). Signorini:
    # Φ((√N·|β1| − z·√V(0))/√V), one tail; Demidenko both tails of
    # N(√N·|β1|/√V, 1), the corrected V0 = 1/(t·μ̄) being V itself.
    pairs = []
    for ratio, rate, t, n, a in itertools.product([1.2, 0.8, 2], [0.5, 3], [1, 2], [40, 400], [0.05, 0.01]):
        b1 = math.log(ratio)
        z = Z.isf(a / 2)
        v0 = 1 / (t * rate)
        v = math.exp(-b1 * b1 / 2) / (t * rate)
        words = dict(level=a, base_rate=rate, exposure=t, rate_ratio=ratio)
        pairs.append((quorvan.power("poisson", n, **words),
                      Z.cdf((math.sqrt(n) * abs(b1) - z * math.sqrt(v0)) / math.sqrt(v))))
        mean = math.sqrt(n) * abs(b1) / math.sqrt(v)
        for method in ["demidenko", "demidenko-corrected"]:
            pairs.append((quorvan.power("poisson", n, method=method, **words), Z.cdf(mean - z) + Z.cdf(-mean - z)))
    return largest(pairs)


def rank_tests():
    # Efficiency: the t test at N·ARE (normal parent 3/π); Noether's
    # formulas solved for the power, one tail.
    are = 3 / math.pi
    pairs = {"wilcoxon": [], "mannwhitney": []}
    for d, n, a in itertools.product([0.2, 0.5, 0.9], [10, 40, 150], [0.05, 0.01]):
        m = n * are
        pairs["wilcoxon"].append((quorvan.power("wilcoxon", n, level=a, d=d), t_power(m - 1, d * math.sqrt(m), a)))
        m1 = m2 = n * are
        pairs["mannwhitney"].append((quorvan.power("mannwhitney", n, level=a, d=d),
                                     t_power(m1 + m2 - 2, d / math.sqrt(1 / m1 + 1 / m2), a)))
    for p, n, a in itertools.product([0.6, 0.7], [20, 100], [0.05, 0.01]):
        z = Z.isf(a / 2)
        pairs["wilcoxon"].append((quorvan.power("wilcoxon", n, level=a, p_greater=p),
                                  Z.cdf(math.sqrt(3 * n) * abs(p - 0.5) - z)))
        c = 0.5  # equal samples, N = 2·N1 in all
        pairs["mannwhitney"].append((quorvan.power("mannwhitney", n, level=a, p_greater=p),
                                     Z.cdf(math.sqrt(12 * c * (1 - c) * 2 * n) * abs(p - 0.5) - z)))
    return {test: largest(p) for test, p in pairs.items()}


def noninferiority_means():
    # Parallel groups of N: P(T' ≥ t(1 − α, 2N − 2)), noncentrality
    # (Δ + M)/(σ·√(2/N)).
    pairs = []
    for margin, diff, sigma, n, a in itertools.product([0.2, 0.5], [0, 0.1], [1, 2], [10, 50, 300], [0.025, 0.05]):
        df = 2 * n - 2
        delta = (diff + margin) / (sigma * math.sqrt(2 / n))
        pairs.append((quorvan.power("noninferiority", n, level=a, margin=margin, difference=diff, sigma=sigma),
                      float(nct_sf(t_upper(a, df), df, delta))))
    return largest(pairs)


def equivalence():
    # Parallel groups of N: both one-sided tests reject where
    # θ1 + t·SE·x/√ν ≤ D ≤ θ2 − t·SE·x/√ν, x the chi variable of the
    # estimated SE, which they never do past x = (θ2 − θ1)·√ν/(2t·SE).
    pairs = []
    for lower, upper, diff, n, a in itertools.product([-0.5], [0.5, 0.8], [0, 0.2], [10, 30, 100], [0.05, 0.025]):
        df = 2 * n - 2
        se = mpmath.sqrt(mpmath.mpf(2) / n)
        t = t_upper(a, df)
        top = (upper - lower) / (2 * t * se) * mpmath.sqrt(df)
        inner = lambda x: (mpmath.ncdf((upper - t * se * x / mpmath.sqrt(df) - diff) / se)
                           - mpmath.ncdf((lower + t * se * x / mpmath.sqrt(df) - diff) / se))
        pairs.append((quorvan.power("equivalence", n, level=a, lower=lower, upper=upper, difference=diff, sigma=1),
                      float(chi_integral(inner, df, top))))
    return largest(pairs)


def c_rows(name):
    """The rows of a reference table of nested braces and strings, as lists."""
    return [eval(line.rstrip(",").replace("{", "[").replace("}", "]"))
            for line in (REFERENCE / name).read_text().splitlines() if line.startswith("{")]


def mixed_keywords(design):
    level, between, within, means, sds, rho, correlation = design
    words = dict(level=level, between=between, within=within, cell_means=means, sd=sds, scale=1)
    words.update({"correlation": correlation} if correlation else {"rho": rho})
    return words


# The simulation script's own 4 x 4 design (its comment in the table).
PILLAI_OWN_DESIGN = [[0.05, [4], [4], [0, .2, .4, .6, 0, 0, 0, 0, .3, .3, .1, 0, .2, 0, .2, 0], [1], 0.3, []], 40]


def mixed_exact():
    designs = c_rows("mixed_exact_data_designs.inc")
    pairs = []
    for number, effect, _, _, _, *powers in c_rows("mixed_exact_data_effects.inc"):
        design, subjects = designs[number]
        for correction, power in zip(["uncorrected", "gg", "hf"], powers):
            pairs.append((quorvan.power("mixed", subjects, effect=effect, correction=correction,
                                        **mixed_keywords(design)), power))
    return largest(pairs)


def mixed_pillai():
    """(cases, the largest distance of the power from the simulated one in
    the simulation's standard errors)."""
    designs = c_rows("mixed_exact_data_designs.inc") + [PILLAI_OWN_DESIGN]
    gaps = [(quorvan.power("mixed", subjects, effect=effect, correction="pillai",
                           **mixed_keywords(designs[number][0])) - simulated, error)
            for number, effect, subjects, simulated, error in c_rows("mixed_pillai_simulation.inc")]
    return len(gaps), max(abs(g) / e for g, e in gaps), max(abs(g) for g, _ in gaps)


def phi(x):
    """Φ(x) by the complementary error function (scipy's per-call cost would
    make the nested quadrature minutes long)."""
    return 0.5 * math.erfc(-x / math.sqrt(2))


def density(x):
    return math.exp(-x * x / 2) / math.sqrt(2 * math.pi)


def exit_above(timing, lower, upper, drift):
    """P(the first look whose Z leaves (lower, upper) leaves it above), with
    E[Z_k] = drift·√t_k, and the partial sums S_k = Z_k·√t_k of independent
    normal increments: nested adaptive quadrature on S over each look's
    continuation region."""
    def rest(k, s_before, t_before):
        spread = math.sqrt(timing[k] - t_before)
        mean = s_before + drift * (timing[k] - t_before)
        lo, hi = lower[k] * math.sqrt(timing[k]), upper[k] * math.sqrt(timing[k])
        above = 1 - phi((hi - mean) / spread)
        if k == len(timing) - 1:
            return above
        lo, hi = max(lo, mean - 12 * spread), min(hi, mean + 12 * spread)
        if lo >= hi:
            return above
        inner = lambda s: density((s - mean) / spread) / spread * rest(k + 1, s, timing[k])
        return above + integrate.quad(inner, lo, hi, epsabs=1e-15, epsrel=1e-13, limit=200)[0]
    return rest(0, 0.0, 0.0)


def sequential():
    # The design's defining probabilities recomputed from its printed
    # boundaries: the level at drift 0 (twice the upper side's for a
    # two-sided design, by symmetry) and the design power 0.8 at the drift
    # it states, the trial stopping at either bound.
    errors = []
    for looks, bounds, alternative, level in itertools.product(
            [2, 3], [{"boundary": "obf"}, {"boundary": "pocock"}, {"boundary": "wt", "delta": 0.25},
                     {"spending": "ld-obf"}, {"spending": "ld-pocock"}, {"spending": "hsd", "gamma": -4}],
            ["two-sided", "greater"], [0.05, 0.025]):
        answer = quorvan.answer("sequential", 100, d=0.3, looks=looks, alternative=alternative, level=level,
                                **bounds)
        rows = answer["tables"]["boundaries"]["rows"]
        timing = [r[1] for r in rows]
        efficacy = [r[3] for r in rows]
        sides = 2 if alternative == "two-sided" else 1
        lower = [-z for z in efficacy] if sides == 2 else [-math.inf] * looks
        errors.append(abs(sides * exit_above(timing, lower, efficacy, 0.0) - level))
        errors.append(abs(exit_above(timing, lower, efficacy, answer["quantities"]["drift"]) - 0.8))
    return len(errors), max(errors)


FAMILIES = [
    ("chisq", "exact noncentral chi-square", chisq, "scipy.stats.ncx2"),
    ("binomial", "exact binomial", binomial, "exact_tests_reference.inc (exact rational)"),
    ("mcnemar", "exact conditional", mcnemar, "exact_tests_reference.inc (exact rational)"),
    ("fisher", "Fisher's exact (conditional)", fisher, "exact_tests_reference.inc (exact rational)"),
    ("noninferiority-proportions", "Farrington-Manning score", noninferiority_proportions,
     "noninferiority_reference.inc (mpmath, 40 digits)"),
    ("noninferiority", "exact noncentral t", noninferiority_means, "noncentral t by mpmath quadrature"),
    ("equivalence", "exact (Owen's Q as one integral)", equivalence, "mpmath quadrature, 30 digits"),
    ("correlation --rho0", "exact distribution of r", correlation_rho0,
     "correlation_null_reference.inc (mpmath, 25 digits)"),
    ("correlations", "Fisher's z, normal", correlations, "closed form, scipy.stats.norm"),
    ("dependent-correlations", "Steiger's Z, normal", dependent_correlations,
     "closed form (Pearson and Filon's covariance), scipy.stats.norm"),
    ("cluster", "t test on the cluster means", cluster, "regressions_reference.inc (mpmath, 30 digits)"),
    ("rmsea", "noncentral chi-square (MacCallum)", rmsea, "regressions_reference.inc (mpmath, 30 digits)"),
    ("rmanova", "noncentral F of the formulas", lambda: repeated({0, 1, 2}),
     "repeated_measures_reference.inc (mpmath, 40 digits)"),
    ("ancova", "noncentral F", lambda: repeated({3}), "repeated_measures_reference.inc (mpmath, 40 digits)"),
    ("mixed", "noncentral F, uncorrected, GG, HF", mixed_exact, "mixed_exact_data_effects.inc (exact-data ANOVA)"),
    ("sequential", "recursive integration (Armitage et al.)", sequential,
     "level and design power from its boundaries, scipy quadrature"),
    ("survival", "Schoenfeld, Freedman", survival, "closed form, scipy.stats.norm"),
    ("rates", "Zhu and Lakkis 1-3", rates, "closed form, scipy.stats.norm"),
    ("logistic", "Hsieh, Demidenko (both)", logistic, "closed forms; V by mpmath quadrature"),
    ("poisson", "Signorini, Demidenko (both)", poisson, "closed form, scipy.stats.norm"),
]


def main():
    print(f"{'test':28} {'method':40} {'cases':>5} {'largest error':>13}  reference")
    for name, method, family, reference in FAMILIES:
        cases, error = family()
        print(f"{name:28} {method:40} {cases:5d} {error:13.2g}  {reference}")
    cases, distance, gap = mixed_pillai()
    print(f"{'mixed, Pillai':28} {'Pillai trace, F approximation':40} {cases:5d} {gap:13.2g}  "
          f"mixed_pillai_simulation.inc (simulation, 40000 data sets a case): {distance:.1f} standard errors")
    for name, (cases, error) in rank_tests().items():
        print(f"{name:28} {'t at N*ARE (normal), Noether':40} {cases:5d} {error:13.2g}  "
              "noncentral t by mpmath quadrature; closed form")


if __name__ == "__main__":
    main()
