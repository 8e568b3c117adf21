"""Every edge answered in bounded time, alike on the command line and in the
module: hostile designs (narrow effect ranges, billions of levels, ratios
that leave no second group, powers at the level, levels no search meets),
each ending within a few seconds with the answer or the refusal stated."""

import time

import pytest

import quorvan
from conftest import run

SECONDS = 10  # each case, the command line's start included

BIG = "2147483647"


def timed(work):
    start = time.monotonic()
    result = work()
    assert time.monotonic() - start < SECONDS
    return result


# (command line arguments, status, a part of the output or error it must hold)
COMMAND_LINE = [
    # Plots over effect ranges narrower than the doubles can split.
    (["--test", "ttest", "--plot-against", "effect", "--effect-range", "0.5:0.5000000000000001", "--size", "10"], 0,
     ""),
    (["--test", "ttest", "--plot-against", "effect", "--effect-range", "1e-308:1e-307", "--size", "10"], 0, ""),
    (["--test", "chisq", "--df", "2", "--plot-against", "effect", "--effect-range", "1e-320:1e-310", "--size", "10"],
     0, ""),
    (["--test", "proportions", "--p1", "0.5", "--plot-against", "effect", "--effect-range",
      "0.4999999999999999:0.5000000000000001", "--size", "10"], 0, ""),
    # The smallest detectable effect of huge designs: found, or the routine's failure.
    (["--test", "twoway", "--levels-a", "10000000", "--levels-b", "10000000", "--interactions", "--effect",
      "interaction", "--solve", "effect", "--size", "2", "--power", "0.8"], 0, "f        0.00049879"),
    (["--test", "regression", "--predictors", "2147483600", "--size", BIG, "--solve", "effect", "--power", "0.8"], 0,
     "f2       0.71181"),
    (["--test", "twoway", "--levels-a", BIG, "--levels-b", BIG, "--interactions", "--effect", "interaction", "--solve",
      "effect", "--size", "2", "--power", "0.8"], 1, "return code 41"),
    # A second group of at least one, or refused.
    (["--test", "ttest", "--d", "0.5", "--ratio", "1e-9", "--sizes", "10:10"], 0, "10          1     .07124"),
    (["--test", "proportions", "--p1", ".5", "--p2", ".7", "--ratio", "1e308", "--sizes", "1:3"], 2,
     "--ratio '1e308': the second group, N2 = R*N1 rounded up, passes the largest sample size (2147483647) at N1 = 1"),
    (["--test", "proportions", "--p1", ".5", "--p2", ".7", "--ratio", "1e308", "--solve", "size", "--power", "0.8"],
     2, "--ratio '1e308'"),
    (["--test", "ttest", "--d", "0.5", "--ratio", "2", "--sizes", "1073741820:1073741830"], 2,
     "--sizes: the second group, N2 = R*N1 rounded up, passes the largest sample size (2147483647) at N1 = 1073741824"),
    # A level only where one gives the power.
    (["--test", "ttest", "--d", "50", "--solve", "level", "--size", "1000", "--power", "0.5"], 0,
     "no level gives a power as low as 0.5: already 1 at the level 1e-300"),
    # scipy: brentq on nct's two tails at df 38, noncentrality 0.5*sqrt(10): 0.119209288961...
    (["--test", "ttest", "--d", "0.5", "--solve", "level", "--size", "20", "--power", "0.5"], 0, "level 0.11921"),
    # The table ends as --solve size answers.
    (["--test", "regression", "--predictors", BIG, "--f2", "0.1", "--power", "0.8", "--format", "json"], 0,
     '"ending": "out_of_reach"'),
    (["--test", "regression", "--predictors", BIG, "--f2", "0.1", "--solve", "size", "--power", "0.8"], 0,
     "no size up to 2147483647 reaches that power"),
    (["--test", "ftest", "--df1", "2", "--c1", "1", "--c0", BIG, "--c", "0.1", "--power", "0.8", "--format", "json"],
     0, '"ending": "out_of_reach"'),
    (["--test", "twoway", "--levels-a", BIG, "--levels-b", BIG, "--interactions", "--effect", "interaction", "--f",
      "0.1", "--power", "0.8", "--format", "csv"], 0, "0.1,2,1"),
    (["--test", "twoway", "--levels-a", BIG, "--levels-b", BIG, "--interactions", "--effect", "interaction", "--f",
      "0.1", "--solve", "size", "--power", "0.8"], 0, "smallest size: 2 per cell"),
    # A power at or below the level asks for no effect.
    (["--test", "ttest", "--solve", "effect", "--size", "10", "--power", "0.01"], 2,
     "--power: a power of 0.01 is met with no effect at all (the power with no effect is the level, 0.05)"),
    (["--test", "proportions", "--p1", "0.5", "--solve", "effect", "--size", "10", "--power", "0.05"], 2,
     "--power: a power of 0.05 is met with no effect at all"),
    (["--test", "ttest", "--solve", "effect", "--size", "10", "--power", "0.06"], 0, "d        "),
]


@pytest.mark.parametrize("arguments, status, holds", COMMAND_LINE, ids=lambda c: " ".join(c) if isinstance(c, list) else None)
def test_command_line(program, tmp_path, arguments, status, holds):
    if "--plot-against" in arguments:
        arguments = arguments + ["--plot", str(tmp_path / "curves.svg")]
    out, err, code = timed(lambda: run(program, *arguments))
    assert code == status, err
    assert holds in (out if status == 0 else err)
    if "--plot-against" in arguments:
        assert (tmp_path / "curves.svg").read_text().startswith("<?xml") or "<svg" in (tmp_path / "curves.svg").read_text()


def test_the_plot_file_is_checked_before_any_table(program, tmp_path):
    dangling = tmp_path / "dangling.svg"
    dangling.symlink_to(tmp_path / "nowhere")
    for target, message in ((dangling, "already exists"), (tmp_path / ("x" * 300 + ".svg"), "File name too long")):
        out, err, code = timed(lambda: run(program, "--test", "ttest", "--d", "0.5", "--sizes", "10:12", "--plot",
                                           str(target)))
        assert code == 1
        assert out == ""  # nothing computed, nothing printed
        assert message in err


# (function, its arguments, the value or the exception and a part of its message)
MODULE = [
    (quorvan.plot, ("ttest",), dict(against="effect", effect_range=(0.5, 0.5000000000000001), n=10), None),
    (quorvan.plot, ("chisq",), dict(against="effect", effect_range=(1e-320, 1e-310), n=10, df=2), None),
    (quorvan.plot, ("ttest",), dict(against="effect", effect_range=(0.1, 1), n=[]),
     (ValueError, "n: expects at least one size")),
    (quorvan.power, ("ttest", 10), dict(d=10 ** 400), (ValueError, "d 'inf'")),
    (quorvan.power, ("ttest", 10), dict(d=0.5, ratio=10 ** 400), (ValueError, "ratio '1e+400'")),
    (quorvan.power, ("proportions", 3), dict(p1=0.5, p2=0.7, ratio=1e308),
     (ValueError, "ratio '1e+308': the second group, N2 = R*N1 rounded up, passes the largest sample size")),
    (quorvan.power, ("ttest", [10, 1073741824]), dict(d=0.5, ratio=2),
     (ValueError, "n: the second group, N2 = R*N1 rounded up, passes the largest sample size (2147483647) at "
                  "N1 = 1073741824")),
    (quorvan.detectable_effect, ("ttest",), dict(n=10, power=0.01),
     (ValueError, "power: a power of 0.01 is met with no effect at all")),
    (quorvan.sample_size, ("anova",), dict(power=0.05, groups=3, f=0.25),
     (ValueError, "power: a power of 0.05 is met with no effect at all")),
    (quorvan.detectable_effect, ("regression",), dict(n=2147483647, power=0.8, predictors=2147483600),
     {"f2": pytest.approx(0.71181, rel=1e-4)}),
]


@pytest.mark.parametrize("function, arguments, keywords, expected", MODULE)
def test_module(function, arguments, keywords, expected):
    if isinstance(expected, tuple):
        kind, message = expected
        with pytest.raises(kind, match=None) as raised:
            timed(lambda: function(*arguments, **keywords))
        assert message in str(raised.value)
        return
    result = timed(lambda: function(*arguments, **keywords))
    if expected is None:
        assert "<svg" in result.svg
    else:
        for name, value in expected.items():
            assert result[name] == value


def test_module_table_ends_as_the_size_search():
    table = timed(lambda: quorvan.table("regression", power=0.8, predictors=2147483647, f2=0.1))
    assert table.ending == "out_of_reach"
    with pytest.raises(ValueError, match="needs a sample size beyond 2147483647"):
        timed(lambda: quorvan.sample_size("regression", power=0.8, predictors=2147483647, f2=0.1))
