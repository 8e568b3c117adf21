"""Powers against statsmodels' power classes, which compute the same exact
powers from SciPy's noncentral distributions: the one-way analysis of
variance (FTestAnovaPower), any F test (FTestPower), the paired t-test
(TTestPower, two-sided, as the one-sample t-test of the differences), the
two-sample t-test (TTestIndPower), the one-sample t-test (TTestPower) and
the chi-square test (GofChisquarePower).

The F and chi-square powers are held to 1e-9: the engine's F powers are
within 1e-12 of the exact ones but for some 3 in 10⁴, kept within 1e-7 for
the digits its tables print (none among these cases)."""

import numpy as np
import pytest

import quorvan

power_classes = pytest.importorskip("statsmodels.stats.power")
# SciPy's noncentral t and F warn of their own divisions by zero at the smallest sizes.
pytestmark = pytest.mark.filterwarnings("ignore:.*encountered in _nc:RuntimeWarning")

EXACT = 1e-9
T_TOLERANCE = 1e-8
SIZES = np.array([2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233])


@pytest.mark.parametrize("groups, f, level", [(2, 0.1, 0.05), (3, 0.25, 0.05), (4, 0.4, 0.01), (8, 0.15, 0.1)])
def test_anova_matches_ftestanovapower(groups, f, level):
    ours = quorvan.power("anova", n=SIZES, groups=groups, f=f, level=level)
    theirs = [power_classes.FTestAnovaPower().power(effect_size=f, nobs=groups * n, alpha=level, k_groups=groups)
              for n in SIZES]
    np.testing.assert_allclose(ours, theirs, rtol=0, atol=EXACT)


@pytest.mark.parametrize("df1, f, level", [(1, 0.3, 0.05), (3, 0.2, 0.05), (6, 0.5, 0.01)])
def test_ftest_matches_ftestpower(df1, f, level):
    # df2 = N - df1 - 1 and noncentrality f²·(df1 + df2 + 1) = f²·N: C1 = 1,
    # C0 = df1 + 1, C = f². statsmodels 0.13 takes the denominator df first
    # ("sample size is given implicitly by df_num").
    sizes = SIZES[SIZES > df1 + 2]
    ours = quorvan.power("ftest", n=sizes, df1=df1, c1=1, c0=df1 + 1, c=f * f, level=level)
    theirs = [power_classes.FTestPower().power(effect_size=f, df_num=n - df1 - 1, df_denom=df1, alpha=level)
              for n in sizes]
    np.testing.assert_allclose(ours, theirs, rtol=0, atol=EXACT)


@pytest.mark.parametrize("d, level", [(0.2, 0.05), (0.5, 0.05), (-0.8, 0.01), (1.2, 0.1)])
def test_paired_matches_ttestpower_two_sided(d, level):
    # statsmodels computes it as a t power, off the exact one by up to 1.4e-9
    # here (see the note on the t tests below).
    ours = quorvan.power("paired", n=SIZES, d=d, level=level)
    theirs = [power_classes.TTestPower().power(effect_size=d, nobs=n, alpha=level, alternative="two-sided")
              for n in SIZES]
    np.testing.assert_allclose(ours, theirs, rtol=0, atol=T_TOLERANCE)


# The chi-square powers agree within 1e-9. statsmodels' t powers (on SciPy
# 1.10) are off the exact power by up to 2.6e-9 (measured for the cases
# below against a 40-digit integration, where the engine is within 1e-16;
# see test_t_powers_equal_high_precision_values), so the t-tests are held
# to 1e-8.
ALTERNATIVES = {"two-sided": "two-sided", "greater": "larger", "less": "smaller"}


@pytest.mark.parametrize("d, ratio, level, alternative", [
    (0.5, 1, 0.05, "two-sided"), (0.3, 2, 0.05, "greater"), (-0.8, 1, 0.01, "less"), (0.2, 3, 0.1, "two-sided"),
    (-0.4, 2, 0.05, "two-sided"), (0.6, 1, 0.05, "less"),
])
def test_ttest_matches_ttestindpower(d, ratio, level, alternative):
    # Whole ratios: the second group's size ratio·N1 needs no rounding.
    ours = quorvan.power("ttest", n=SIZES, d=d, ratio=ratio, level=level, alternative=alternative)
    theirs = [power_classes.TTestIndPower().power(effect_size=d, nobs1=n, alpha=level, ratio=ratio,
                                                  alternative=ALTERNATIVES[alternative]) for n in SIZES]
    np.testing.assert_allclose(ours, theirs, rtol=0, atol=T_TOLERANCE)


@pytest.mark.parametrize("d, level, alternative", [
    (0.3, 0.05, "two-sided"), (0.5, 0.05, "greater"), (-0.7, 0.01, "less"), (1.1, 0.1, "two-sided"),
    (0.4, 0.05, "less"),
])
def test_onesample_matches_ttestpower(d, level, alternative):
    ours = quorvan.power("onesample", n=SIZES, d=d, level=level, alternative=alternative)
    theirs = [power_classes.TTestPower().power(effect_size=d, nobs=n, alpha=level,
                                               alternative=ALTERNATIVES[alternative]) for n in SIZES]
    np.testing.assert_allclose(ours, theirs, rtol=0, atol=T_TOLERANCE)


@pytest.mark.parametrize("df, w, level", [(1, 0.3, 0.05), (2, 0.2, 0.05), (5, 0.1, 0.01), (12, 0.5, 0.1)])
def test_chisq_matches_gofchisquarepower(df, w, level):
    ours = quorvan.power("chisq", n=SIZES, df=df, w=w, level=level)
    theirs = [power_classes.GofChisquarePower().power(effect_size=w, nobs=n, alpha=level, n_bins=df + 1)
              for n in SIZES]
    np.testing.assert_allclose(ours, theirs, rtol=0, atol=EXACT)


# Where statsmodels is furthest off: the exact powers, by 40-digit quadrature
# of the noncentral t distribution over the chi-square density (mpmath), with
# the critical values from its regularized incomplete beta function.
@pytest.mark.parametrize("test, n, design, exact", [
    ("ttest", 21, dict(d=0.5, alternative="two-sided"), 0.35267729377518765214),
    ("ttest", 8, dict(d=0.2, ratio=3, level=0.1, alternative="two-sided"), 0.13866176404791728417),
    ("onesample", 5, dict(d=0.5, alternative="greater"), 0.23899517090352950523),
    ("onesample", 34, dict(d=0.5, alternative="greater"), 0.88686531184996071393),
    ("onesample", 5, dict(d=1.1, level=0.1, alternative="two-sided"), 0.64830693199577928651),
    ("paired", 5, dict(d=1.2, level=0.1), 0.71194422253074739531),
])
def test_t_powers_equal_high_precision_values(test, n, design, exact):
    assert abs(quorvan.power(test, n=n, **design) - exact) < 1e-14
