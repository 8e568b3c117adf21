"""Times the same questions through the quorvan module and statsmodels' power
classes, in one Python process: the power at 1000 sizes, solving for the
size, and solving for the effect, for the one-way analysis of variance
(FTestAnovaPower), the paired t-test (TTestPower, two-sided), the two-sample
t-test (TTestIndPower), the one-sided one-sample t-test (TTestPower) and the
chi-square test (GofChisquarePower). Prints each time (the best of several
runs), the ratio statsmodels / quorvan, and the largest difference between
the two answers.

Run with the virtual environment of scripts/test-python.sh:
    build/python-venv/bin/python bench/python_vs_statsmodels.py
"""

import time
import warnings

import numpy as np
from statsmodels.stats.power import FTestAnovaPower, GofChisquarePower, TTestIndPower, TTestPower

import quorvan

warnings.simplefilter("ignore")  # SciPy's warnings at extreme points of the solvers

GROUPS = 4
SIZES = np.arange(2, 1002)
EFFECTS = [0.1, 0.15, 0.2, 0.25, 0.3, 0.4, 0.5, 0.6, 0.8, 1.0]
TARGET = 0.8


def best_time(work, repeats=5):
    best = float("inf")
    for _ in range(repeats):
        started = time.perf_counter()
        work()
        best = min(best, time.perf_counter() - started)
    return best


QUESTIONS = [
    ("anova: power at 1000 sizes",
     lambda: quorvan.power("anova", n=SIZES, groups=GROUPS, f=0.25),
     lambda: FTestAnovaPower().power(effect_size=0.25, nobs=GROUPS * SIZES, alpha=0.05, k_groups=GROUPS)),
    ("paired: power at 1000 sizes",
     lambda: quorvan.power("paired", n=SIZES, d=0.3),
     lambda: TTestPower().power(effect_size=0.3, nobs=SIZES, alpha=0.05, alternative="two-sided")),
    ("ttest: power at 1000 sizes",
     lambda: quorvan.power("ttest", n=SIZES, d=0.3),
     lambda: TTestIndPower().power(effect_size=0.3, nobs1=SIZES, alpha=0.05, ratio=1)),
    ("onesample greater: power at 1000 sizes",
     lambda: quorvan.power("onesample", n=SIZES, d=0.3, alternative="greater"),
     lambda: TTestPower().power(effect_size=0.3, nobs=SIZES, alpha=0.05, alternative="larger")),
    ("chisq: power at 1000 sizes",
     lambda: quorvan.power("chisq", n=SIZES, w=0.1, df=3),
     lambda: GofChisquarePower().power(effect_size=0.1, nobs=SIZES, alpha=0.05, n_bins=4)),
    ("anova: sample size, 10 effects",
     lambda: [quorvan.sample_size("anova", power=TARGET, groups=GROUPS, f=f) for f in EFFECTS],
     lambda: [FTestAnovaPower().solve_power(effect_size=f, nobs=None, alpha=0.05, power=TARGET, k_groups=GROUPS)
              / GROUPS for f in EFFECTS]),
    ("paired: sample size, 10 effects",
     lambda: [quorvan.sample_size("paired", power=TARGET, d=d) for d in EFFECTS],
     lambda: [TTestPower().solve_power(effect_size=d, nobs=None, alpha=0.05, power=TARGET) for d in EFFECTS]),
    ("ttest: sample size, 10 effects",
     lambda: [quorvan.sample_size("ttest", power=TARGET, d=d) for d in EFFECTS],
     lambda: [TTestIndPower().solve_power(effect_size=d, nobs1=None, alpha=0.05, power=TARGET) for d in EFFECTS]),
    ("chisq: sample size, 10 effects",
     lambda: [quorvan.sample_size("chisq", power=TARGET, w=w, df=3) for w in EFFECTS],
     lambda: [GofChisquarePower().solve_power(effect_size=w, nobs=None, alpha=0.05, power=TARGET, n_bins=4)
              for w in EFFECTS]),
    ("anova: detectable effect, 10 sizes",
     lambda: [quorvan.detectable_effect("anova", n=n, power=TARGET, groups=GROUPS)["f"] for n in range(10, 110, 10)],
     lambda: [FTestAnovaPower().solve_power(effect_size=None, nobs=GROUPS * n, alpha=0.05, power=TARGET,
                                            k_groups=GROUPS) for n in range(10, 110, 10)]),
    ("paired: detectable effect, 10 sizes",
     lambda: [quorvan.detectable_effect("paired", n=n, power=TARGET)["d"] for n in range(10, 110, 10)],
     lambda: [TTestPower().solve_power(effect_size=None, nobs=n, alpha=0.05, power=TARGET)
              for n in range(10, 110, 10)]),
    ("ttest: detectable effect, 10 sizes",
     lambda: [quorvan.detectable_effect("ttest", n=n, power=TARGET)["d"] for n in range(10, 110, 10)],
     lambda: [TTestIndPower().solve_power(effect_size=None, nobs1=n, alpha=0.05, power=TARGET)
              for n in range(10, 110, 10)]),
]


def largest_difference(ours, theirs):
    """The largest difference between the answers; for sizes, between
    quorvan's whole size and statsmodels' continuous one (which it should
    round up to)."""
    return float(np.max(np.abs(np.asarray(ours, dtype=float) - np.asarray(theirs, dtype=float))))


def main():
    print(f"{'question':40} {'quorvan':>12} {'statsmodels':>12} {'ratio':>7} {'difference':>11}")
    for name, ours, theirs in QUESTIONS:
        ours_time = best_time(ours)
        theirs_time = best_time(theirs)
        difference = largest_difference(ours(), theirs())
        print(f"{name:40} {ours_time * 1e3:9.3f} ms {theirs_time * 1e3:9.3f} ms {theirs_time / ours_time:7.1f} "
              f"{difference:11.2g}")
    print("ratio: statsmodels' time over quorvan's (above 1: quorvan is faster)")
    print("difference: the largest difference between the answers (sizes: quorvan's whole size less\n"
          "statsmodels' fractional one, which lies below it by less than 1 when both are right)")


if __name__ == "__main__":
    main()
