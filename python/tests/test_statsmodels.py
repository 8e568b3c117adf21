"""Powers against statsmodels' power classes, which compute the same exact
powers from SciPy's noncentral distributions: the one-way analysis of
variance (FTestAnovaPower), any F test (FTestPower) and the paired t-test
(TTestPower, two-sided, as the one-sample t-test of the differences).

The tolerance is the engine's bound on its F powers, 1e-7 of the exact value
(README, Accuracy; some 5e-8 measured): the two differ by up to about 1.5e-8
in these designs, so a tolerance of 1e-9 would fail."""

import numpy as np
import pytest

import quorvan

power_classes = pytest.importorskip("statsmodels.stats.power")

TOLERANCE = 1e-7
SIZES = np.array([2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233])


@pytest.mark.parametrize("groups, f, level", [(2, 0.1, 0.05), (3, 0.25, 0.05), (4, 0.4, 0.01), (8, 0.15, 0.1)])
def test_anova_matches_ftestanovapower(groups, f, level):
    ours = quorvan.power("anova", n=SIZES, groups=groups, f=f, level=level)
    theirs = [power_classes.FTestAnovaPower().power(effect_size=f, nobs=groups * n, alpha=level, k_groups=groups)
              for n in SIZES]
    np.testing.assert_allclose(ours, theirs, rtol=0, atol=TOLERANCE)


@pytest.mark.parametrize("df1, f, level", [(1, 0.3, 0.05), (3, 0.2, 0.05), (6, 0.5, 0.01)])
def test_ftest_matches_ftestpower(df1, f, level):
    # df2 = N - df1 - 1 and noncentrality f²·(df1 + df2 + 1) = f²·N: C1 = 1,
    # C0 = df1 + 1, C = f². statsmodels 0.13 takes the denominator df first
    # ("sample size is given implicitly by df_num").
    sizes = SIZES[SIZES > df1 + 2]
    ours = quorvan.power("ftest", n=sizes, df1=df1, c1=1, c0=df1 + 1, c=f * f, level=level)
    theirs = [power_classes.FTestPower().power(effect_size=f, df_num=n - df1 - 1, df_denom=df1, alpha=level)
              for n in sizes]
    np.testing.assert_allclose(ours, theirs, rtol=0, atol=TOLERANCE)


@pytest.mark.parametrize("d, level", [(0.2, 0.05), (0.5, 0.05), (-0.8, 0.01), (1.2, 0.1)])
def test_paired_matches_ttestpower_two_sided(d, level):
    ours = quorvan.power("paired", n=SIZES, d=d, level=level)
    theirs = [power_classes.TTestPower().power(effect_size=d, nobs=n, alpha=level, alternative="two-sided")
              for n in SIZES]
    np.testing.assert_allclose(ours, theirs, rtol=0, atol=TOLERANCE)


@pytest.mark.parametrize("test, statsmodels_name",
                         [("ttest", "TTestIndPower"), ("onesample", "TTestPower"), ("chisq", "GofChisquarePower")])
def test_tests_the_catalogue_may_gain_are_compared_once_present(test, statsmodels_name):
    if test not in quorvan.tests():
        pytest.skip(f"the catalogue has no test {test} yet")
    pytest.fail(f"the catalogue gained {test}: compare it with statsmodels' {statsmodels_name} here")
