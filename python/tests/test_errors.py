"""Bad input of every kind raises ValueError or TypeError with the command
line's message; none crashes the interpreter."""

import math
import re

import numpy as np
import pytest

import quorvan
from conftest import run

BIG = 2**31

# (call, keywords, exception, the message's start)
CASES = [
    (quorvan.power, dict(test="nope", n=10, delta=0.1), ValueError, "test 'nope': expects one of anova, "),
    (quorvan.power, dict(test=3, n=10), TypeError, "test: expects"),
    (quorvan.power, dict(test="anova", n=10, groups=3, delta=0.1, colour=1), TypeError, "colour: unknown keyword"),
    (quorvan.power, dict(test="anova", n=10, groups=3, delta=0.1, p1=0.5), TypeError,
     "p1: not a keyword of the test anova (it is one of proportions, binomial, noninferiority-proportions, fisher, sequential"),
    (quorvan.power, dict(test="anova", n=10, delta=0.1), ValueError,
     "groups: missing; the test anova needs it (a whole number from 2 to 2147483647)"),
    (quorvan.power, dict(test="anova", n=10, groups=1, delta=0.1), ValueError,
     "groups '1': expects a whole number from 2 to 2147483647"),
    (quorvan.power, dict(test="anova", n=10, groups=BIG, delta=0.1), ValueError, "groups '2147483648': expects"),
    (quorvan.power, dict(test="anova", n=10, groups=2.5, delta=0.1), ValueError, "groups '2.5': expects"),
    (quorvan.power, dict(test="anova", n=10, groups="3", delta=0.1), TypeError, "groups: expects a number"),
    (quorvan.power, dict(test="anova", n=10, groups=None, delta=0.1), TypeError, "groups: expects a number"),
    (quorvan.power, dict(test="anova", n=10, groups=True, delta=0.1), TypeError, "groups: expects a number"),
    (quorvan.power, dict(test="anova", n=10, groups=3), ValueError, "effect missing: give effects, range, delta or f"),
    (quorvan.power, dict(test="anova", n=10, groups=3, delta=0.1, f=0.2), ValueError,
     "delta or f: give the effect one way only"),
    (quorvan.power, dict(test="anova", n=10, groups=3, delta=-1), ValueError,
     "delta '-1': expects a number above 0, or several separated by commas"),
    (quorvan.power, dict(test="anova", n=10, groups=3, delta=math.nan), ValueError, "delta 'nan': expects"),
    (quorvan.power, dict(test="anova", n=10, groups=3, delta=[0.1, math.inf]), ValueError, "delta 'inf': expects"),
    (quorvan.power, dict(test="anova", n=10, groups=3, delta=["a"]), TypeError, "delta: expects numbers"),
    (quorvan.power, dict(test="anova", n=10, groups=3, range=1), ValueError,
     "sd: missing; range needs it (a number above 0)"),
    (quorvan.power, dict(test="anova", n=10, groups=3, delta=0.1, sd=1), ValueError,
     "sd: not with delta; the standard deviation goes with effects or range"),
    (quorvan.power, dict(test="anova", n=10, groups=3, effects=[1, 2], sd=1), ValueError,
     "effects '1;2': expects 3 numbers separated by commas, one per level of the factor tested"),
    (quorvan.power, dict(test="anova", n=10, groups=3, effects=[1, 1, 1], sd=1), ValueError,
     "effects: the effects are all equal"),
    (quorvan.power, dict(test="anova", n=10, groups=51, effects=[1] * 51, sd=1), ValueError,
     "effects: at most 50 effects"),
    (quorvan.power, dict(test="anova", n=10, groups=3, delta=0.1, level=1), ValueError,
     "level '1': expects a number strictly between 0 and 1"),
    (quorvan.power, dict(test="anova", n=0, groups=3, delta=0.1), ValueError,
     "n '0': expects a whole number from 1 to 2147483647"),
    (quorvan.power, dict(test="anova", n=-5, groups=3, delta=0.1), ValueError, "n '-5': expects"),
    (quorvan.power, dict(test="anova", n=BIG, groups=3, delta=0.1), ValueError, "n '2147483648': expects"),
    (quorvan.power, dict(test="anova", n=10**30, groups=3, delta=0.1), ValueError, "n '1"),
    (quorvan.power, dict(test="anova", n=[10, 2**63 - 1], groups=3, delta=0.1), ValueError, "n '9223372036854775807'"),
    (quorvan.power, dict(test="anova", n=10.5, groups=3, delta=0.1), ValueError, "n '10.5': expects"),
    (quorvan.power, dict(test="anova", n=math.nan, groups=3, delta=0.1), ValueError, "n 'nan': expects"),
    (quorvan.power, dict(test="anova", n="10", groups=3, delta=0.1), TypeError, "n: expects numbers"),
    (quorvan.power, dict(test="anova", n=[[1, 2], [3]], groups=3, delta=0.1), TypeError, "n: expects numbers"),
    (quorvan.power, dict(test="correlation", n=2, rho=0.3), ValueError, "n '2': the test needs sizes of at least 3"),
    (quorvan.power, dict(test="correlation", n=10, rho=1), ValueError,
     "rho '1': expects a number strictly between -1 and 1, other than 0"),
    (quorvan.power, dict(test="paired", n=10, d=0), ValueError, "d '0': expects a number other than 0"),
    (quorvan.power, dict(test="proportions", n=10, p1=0.5, p2=0.5), ValueError,
     "p2 '0.5': expects a proportion other than p1"),
    (quorvan.power, dict(test="twoway", n=10, levels_a=3, levels_b=2, interactions=1, delta=0.1), TypeError,
     "interactions: expects True or False"),
    (quorvan.power, dict(test="ftest", n=10, df1=2, c1=3, c0=BIG, c=0.3), ValueError,
     "c0 '2147483648': expects a whole number from -2147483648 to 2147483647"),
    (quorvan.power, dict(test="anova", n=10, groups=3, delta=0.1, n_=[1, 2, 3]), TypeError, "n_: unknown keyword"),
    (quorvan.power, dict(test="anova", n=[10, 20], groups=3, delta=[0.1, 0.2, 0.3]), ValueError, "shape mismatch"),
    (quorvan.table, dict(test="anova", groups=3, delta=0.1), ValueError,
     "power or sizes: missing; give a power target or a size range"),
    (quorvan.table, dict(test="anova", groups=3, delta=0.1, power=0.8, sizes=(1, 2)), ValueError,
     "power and sizes: give one of them, not both"),
    (quorvan.table, dict(test="anova", groups=3, delta=0.1, power=1.5), ValueError,
     "power '1.5': expects a number strictly between 0 and 1"),
    (quorvan.table, dict(test="anova", groups=3, delta=0.1, sizes=(20, 10)), ValueError, "sizes '20:10': expects"),
    (quorvan.table, dict(test="anova", groups=3, delta=0.1, sizes=(0, 10)), ValueError, "sizes '0:10': expects"),
    (quorvan.table, dict(test="anova", groups=3, delta=0.1, sizes=(1, BIG)), ValueError, "sizes '1:2147483648'"),
    (quorvan.table, dict(test="anova", groups=3, delta=0.1, sizes=(1, 2, 3, 4)), ValueError, "sizes '1:2:3:4'"),
    (quorvan.table, dict(test="anova", groups=3, delta=0.1, sizes="1:10"), TypeError, "sizes: expects"),
    (quorvan.table, dict(test="correlation", rho=0.3, sizes=(2, 10)), ValueError,
     "sizes '2:10': the test correlation needs sizes of at least 3"),
    (quorvan.table, dict(test="anova", groups=3, delta=[0.1, 0.2], power=0.8), ValueError, "delta: a table takes one"),
    (quorvan.sample_size, dict(test="anova", groups=3, delta=0.1, power=0), ValueError, "power '0': expects"),
    (quorvan.sample_size, dict(test="ftest", df1=1, c1=1, c0=0, c=1e-300, power=0.99), ValueError,
     "power '0.99': the required power needs a sample size beyond 2147483647"),
    (quorvan.detectable_effect, dict(test="anova", groups=3, n=20, power=0.8, delta=0.1), ValueError,
     "delta: not with detectable_effect, which finds the effect"),
    (quorvan.detectable_effect, dict(test="anova", groups=3, n=[20], power=0.8), TypeError, "n: expects one number"),
    (quorvan.plot, dict(test="anova", groups=3, delta=0.1, sizes=(5, 5)), ValueError,
     "sizes '5:5': a plot needs a range of two sizes or more"),
    (quorvan.plot, dict(test="anova", groups=3, against="size", effect_range=(0.1, 1), n=10), ValueError,
     "against 'size': expects effect"),
    (quorvan.plot, dict(test="correlation", against="effect", effect_range=(0.1, 1), n=10), ValueError,
     "effect_range '0.1:1': expects LO:HI with LO below HI, each a value of rho: a number strictly between -1 and 1"),
    (quorvan.plot, dict(test="sequential", endpoint="survival", against="effect", effect_range=(0, 0.9), n=10),
     ValueError, "effect_range '0:0.9': expects LO:HI with LO below HI, each a value of hazard_ratio"),
    (quorvan.plot, dict(test="correlation", against="effect", effect_range=(0.1, 0.2, 0.3), n=10), ValueError,
     "effect_range '0.1:0.2:0.3': expects LO:HI"),
    (quorvan.plot, dict(test="ftest", df1=2, c1=1, c0=5, against="effect", effect_range=(0.1, 1), n=5), ValueError,
     "n '5': the test ftest has no error degrees of freedom at this size"),
    (quorvan.plot, dict(test="paired", against="effect", effect_range=(0.1, 1), n=[1, 5]), ValueError,
     "n '1': the test paired has no error degrees of freedom at this size"),
    (quorvan.power, dict(test="ttest", n=10, d=0.5, alternative=1), TypeError,
     "alternative: expects one of two-sided, greater or less as a string, not int"),
    (quorvan.power, dict(test="twoway", n=10, levels_a=2, levels_b=3, effect="interaction", f=0.2), ValueError,
     "levels_a=2, levels_b=3, effect='interaction': the interaction is tested only with interactions in the model"),
    (quorvan.power, dict(test="proportions", n=10, p1=0.5, p2=0.6, no_correction=1), TypeError,
     "no_correction: expects True or False"),
    (quorvan.power, dict(test="anova", n=10, groups=3, delta=0.1, r2_reduced=0.1), TypeError,
     "r2_reduced: not a keyword of the test anova (it is one of regression)"),
    (quorvan.detectable_effect, dict(test="regression", predictors=3, n=20, power=0.8, r2_reduced=0.1), ValueError,
     "r2_reduced: not with detectable_effect, which finds the effect"),
    (quorvan.table, dict(test="twoway", levels_a=2, levels_b=2, interactions=True, effect="interaction",
                         cell_means=[[[1, 2], [3, 5]]], sd=1, power=0.8), ValueError,
     "cell_means: expects numbers as a matrix's rows, not an array of 3 dimensions"),
    (quorvan.power, dict(test="anova", groups=2, effects=[[1, 2]], sd=1, n=10), ValueError,
     "effects: expects numbers as a sequence, not an array of 2 dimensions"),
]


@pytest.mark.parametrize("call, words, error, message", CASES, ids=[f"{c[0].__name__}-{i}" for i, c in enumerate(CASES)])
def test_bad_input_is_refused_with_a_message(call, words, error, message):
    with pytest.raises(error) as raised:
        call(**words)
    assert str(raised.value).startswith(message), str(raised.value)


# A mixed design without its correlation: two groups measured three times.
MIXED = dict(between=[2], within=[3], cell_means=[0, 0.3, 0.6, 0, 0, 0], sd=1)


def _options(words):
    """Keywords as the command line's options, a list or matrix as its values separated by commas."""
    options = []
    for name, value in words.items():
        text = value if isinstance(value, str) else ",".join(f"{v:g}" for v in np.ravel(value).tolist())
        options += ["--" + name.replace("_", "-"), text]
    return options


# The command line's own message for the same mistake, its option named as
# the module names its keyword.
SAME_AS_COMMAND_LINE = [
    (["--test", "anova", "--groups", "1", "--delta", "0.1", "--power", "0.8"], dict(groups=1, delta=0.1)),
    (["--test", "anova", "--groups", "3", "--delta", "-1", "--power", "0.8"], dict(groups=3, delta=-1)),
    (["--test", "anova", "--delta", "0.1", "--power", "0.8"], dict(delta=0.1)),
    (["--test", "anova", "--groups", "3", "--power", "0.8"], dict(groups=3)),
    (["--test", "anova", "--groups", "3", "--delta", "0.1", "--f", "0.3", "--power", "0.8"],
     dict(groups=3, delta=0.1, f=0.3)),
    (["--test", "anova", "--groups", "3", "--range", "1", "--power", "0.8"], dict(groups=3, range=1)),
    (["--test", "anova", "--groups", "3", "--effects", "1,2", "--sd", "1", "--power", "0.8"],
     dict(groups=3, effects=[1, 2], sd=1)),
    (["--test", "proportions", "--p1", "0.5", "--p2", "0.5", "--power", "0.8"], dict(p1=0.5, p2=0.5)),
    (["--test", "anova", "--groups", "3", "--delta", "0.1", "--power", "1.5"], dict(groups=3, delta=0.1, power=1.5)),
    (["--test", "ttest", "--alternative", "sideways", "--d", "0.5", "--power", "0.8"],
     dict(alternative="sideways", d=0.5)),
    (["--test", "twoway", "--levels-a", "2", "--levels-b", "3", "--effect", "c", "--f", "0.2", "--power", "0.8"],
     dict(levels_a=2, levels_b=3, effect="c", f=0.2)),
    (["--test", "twoway", "--levels-a", "2", "--levels-b", "3", "--cell-means", "1,2,3,2,2,2", "--sd", "1",
      "--power", "0.8"], dict(levels_a=2, levels_b=3, cell_means=[1, 2, 3, 2, 2, 2], sd=1)),
    (["--test", "twoway", "--levels-a", "2", "--levels-b", "3", "--interactions", "--effect", "interaction",
      "--cell-means", "1,2", "--sd", "1", "--power", "0.8"],
     dict(levels_a=2, levels_b=3, interactions=True, effect="interaction", cell_means=[1, 2], sd=1)),
    (["--test", "twoway", "--levels-a", "2", "--levels-b", "3", "--interactions", "--effect", "interaction",
      "--cell-means", "1,2,3,2,3,4", "--sd", "1", "--power", "0.8"],
     dict(levels_a=2, levels_b=3, interactions=True, effect="interaction", cell_means=[1, 2, 3, 2, 3, 4], sd=1)),
    (["--test", "twoway", "--levels-a", "2", "--levels-b", "3", "--interactions", "--effect", "interaction",
      "--effects", "1,2", "--sd", "1", "--power", "0.8"],
     dict(levels_a=2, levels_b=3, interactions=True, effect="interaction", effects=[1, 2], sd=1)),
    (["--test", "twoway", "--levels-a", "2", "--levels-b", "3", "--effect", "b", "--effects", "1,2", "--sd", "1",
      "--power", "0.8"], dict(levels_a=2, levels_b=3, effect="b", effects=[1, 2], sd=1)),
    (["--test", "regression", "--predictors", "5", "--tested", "6", "--f2", "0.1", "--power", "0.8"],
     dict(predictors=5, tested=6, f2=0.1)),
    (["--test", "regression", "--predictors", "5", "--tested", "2", "--r2", "0.1", "--power", "0.8"],
     dict(predictors=5, tested=2, r2=0.1)),
    (["--test", "regression", "--predictors", "5", "--r2-full", "0.3", "--r2-reduced", "0.1", "--power", "0.8"],
     dict(predictors=5, r2_full=0.3, r2_reduced=0.1)),
    (["--test", "regression", "--predictors", "5", "--tested", "2", "--r2-full", "0.3", "--power", "0.8"],
     dict(predictors=5, tested=2, r2_full=0.3)),
    (["--test", "regression", "--predictors", "5", "--tested", "2", "--r2-full", "0.2,0.3", "--r2-reduced", "0.2",
      "--power", "0.8"], dict(predictors=5, tested=2, r2_full=0.2, r2_reduced=0.2)),
    (["--test", "regression", "--predictors", "5", "--f2", "0.1", "--r2-reduced", "0.2", "--power", "0.8"],
     dict(predictors=5, f2=0.1, r2_reduced=0.2)),
    (["--test", "chisq", "--df", "0", "--w", "0.3", "--power", "0.8"], dict(df=0, w=0.3)),
] + [(["--test", "mixed", *_options(dict(MIXED, **wrong)), "--scale", "1", "--power", "0.8"],
        dict(MIXED, **wrong, scale=1)) for wrong in [
    dict(between=1),
    dict(between=[2, 1]),
    dict(sd=[1, 0, 1]),
    dict(sd=[1, 1]),
    dict(rho=-0.9),
    dict(rho=0.5, correlation=[1, 0, 0, 0, 1, 0, 0, 0, 1]),
    dict(correlation=[1, 0.5]),
    dict(correlation=[[1, 2, 0], [2, 1, 0], [0, 0, 1]]),
    dict(rho=0.5, effect="B2"),
    dict(rho=0.5, cell_means=[1, 2]),
    {},
]]


@pytest.mark.parametrize("arguments, words", SAME_AS_COMMAND_LINE)
def test_messages_are_the_command_lines(program, arguments, words):
    _, err, status = run(program, *arguments)
    assert status == 2
    expected = err.removeprefix("quorvan: ").strip()
    expected = re.sub(r"(--effects|--cell-means) '([^']*)'", lambda m: f"{m[1]} '{m[2].replace(',', ';')}'",
                      expected)
    expected = re.sub(r"--([a-z0-9-]+)", lambda m: m[1].replace("-", "_"), expected)
    test = arguments[1]
    with pytest.raises(ValueError) as raised:
        quorvan.table(test, **dict({"power": 0.8}, **words))
    assert str(raised.value) == expected


def test_edges_give_numbers_or_nan_never_a_crash():
    # No error degrees of freedom at 1 per cell: NaN, as the csv's empty field.
    assert math.isnan(quorvan.power("anova", n=1, groups=3, delta=0.1))
    assert quorvan.power("anova", n=2**31 - 1, groups=3, delta=0.1) == 1.0
    # A noncentrality that overflows: no power, and a table that says so.
    assert math.isnan(quorvan.power("anova", n=10, groups=3, delta=1e308))
    assert quorvan.table("anova", groups=3, delta=1e308, power=0.8).ending == "noncentrality_unusable"
    with pytest.raises(ValueError, match="noncentrality parameter cannot be computed"):
        quorvan.sample_size("anova", power=0.8, groups=3, delta=1e308)
    empty = quorvan.power("anova", n=np.zeros((0, 3), dtype=int), groups=3, delta=0.1)
    assert empty.shape == (0, 3)
    # No error degrees of freedom at that size: no effect reaches any power.
    assert quorvan.detectable_effect("ftest", n=50, power=0.8, df1=1, c1=1, c0=100) == {"c": None}
