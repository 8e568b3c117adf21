"""Every number equals the command line's csv output, for every test of the
catalogue: the tables of the examples each test's --help gives, the power at
the same sizes, the plot, and the smallest detectable effect."""

import json
import math

import numpy as np
import pytest

import quorvan
from conftest import catalogue_tests, help_examples, keywords_of, listed, run


def csv_tables(text):
    """The csv output as {effect value text: (columns, rows, comments)}."""
    lines = text.splitlines()
    header = lines[0].split(",")
    tables = {}
    for line in lines[1:]:
        if line.startswith("#"):
            continue
        fields = line.split(",")
        tables.setdefault(fields[0], []).append(fields)
    return header, tables


def power_of(text):
    return float(text) if text else math.nan


def same(a, b):
    return a == b or (math.isnan(a) and math.isnan(b))


def table_examples(program):
    """(test, keywords, arguments) of every table example of every test."""
    cases = []
    for test in catalogue_tests():
        for arguments in help_examples(program, test):
            words = keywords_of(arguments)
            if "plot" in words or "solve" in words or not ("power" in words or "sizes" in words):
                continue
            if "format" in words:
                at = arguments.index("--format")
                arguments = arguments[:at] + arguments[at + 2:]
            cases.append((test, words, arguments))
    return cases


def test_every_test_has_a_table_example(program):
    tested = {test for test, _, _ in table_examples(program)}
    assert tested == set(catalogue_tests())


def test_tables_and_powers_equal_the_command_lines_csv(program):
    for test, words, arguments in table_examples(program):
        out, err, status = run(program, *arguments, "--format", "csv")
        assert status == 0, err
        header, tables = csv_tables(out)
        words = {k: v for k, v in words.items() if k not in ("test", "format")}
        way = header[0].replace("-", "_")
        values = words[way] if isinstance(words[way], list) and not listed(test, way) else [words[way]]
        for value in values:
            design = dict(words, **{way: value})
            result = quorvan.table(test, **design)
            rows = tables.get(next(iter(tables)) if listed(test, way) else _text(value), [])
            assert list(result) == header, (test, arguments)
            assert len(result["power"]) == len(rows), (test, arguments)
            sizes = np.array([int(row[1]) for row in rows], dtype=np.int64)
            expected = [power_of(row[header.index("power")]) for row in rows]
            assert result[header[1]].tolist() == sizes.tolist()
            assert all(same(a, b) for a, b in zip(result["power"].tolist(), expected)), (test, arguments)
            plain = {k: v for k, v in design.items() if k not in ("power", "sizes")}
            at_sizes = np.atleast_1d(quorvan.power(test, n=sizes, **plain))
            assert all(same(a, b) for a, b in zip(at_sizes.tolist(), expected)), (test, arguments)
            # One size at a time (not as a run of sizes): the same numbers.
            for size, power in list(zip(sizes.tolist(), expected))[:: max(1, len(expected) // 3)]:
                assert same(quorvan.power(test, n=size, **plain), power), (test, arguments, size)
            if "power" in words and result.ending == "reached":
                # A sawtooth's rows go on to the size from which the target holds.
                last = result.sustained_size or result.checked_size or result.reached_size
                assert result.reached_size in sizes and last == sizes[-1]


def _text(value):
    text = repr(float(value))
    return text[:-2] if text.endswith(".0") else text


@pytest.mark.parametrize("test", catalogue_tests())
def test_detectable_effect_equals_the_command_lines_csv(program, test):
    entry = quorvan.keywords(test)
    example = next(keywords_of(a) for a in help_examples(program, test))
    design = {k: v for k, v in example.items() if k in entry["design"]}
    texts = {k: ",".join(str(x) for x in v) if isinstance(v, list) else v for k, v in design.items()}
    arguments = [f"--{k.replace('_', '-')}" if v is True else f"--{k.replace('_', '-')}={v}" for k, v in texts.items()]
    out, err, status = run(program, "--test", test, *arguments, "--solve", "effect", "--size", "30", "--power", "0.8",
                           "--format", "csv")
    assert status == 0, err
    header, line = [row.split(",") for row in out.splitlines()]
    measures = quorvan.detectable_effect(test, n=30, power=0.8, **design)
    assert list(measures) == header[2:]
    for name, text in zip(header[2:], line[2:]):
        assert measures[name] == (float(text) if text else None)


def test_plots_equal_the_command_lines_pictures(program, tmp_path):
    path = tmp_path / "p.svg"
    _, err, status = run(program, "--test", "anova", "--groups", "4", "--f", "0.25,0.4", "--power", "0.8",
                         "--plot", str(path))
    assert status == 0, err
    assert quorvan.plot("anova", groups=4, f=[0.25, 0.4], power=0.8).svg == path.read_text()
    _, err, status = run(program, "--test", "correlation", "--plot-against", "effect", "--effect-range", "0.1:0.6",
                         "--size", "20,40", "--plot", str(path), "--force")
    assert status == 0, err
    picture = quorvan.plot("correlation", against="effect", effect_range=(0.1, 0.6), n=[20, 40])
    assert picture.svg == path.read_text()
    assert picture._repr_svg_().startswith("<?xml") or picture._repr_svg_().startswith("<svg")
    saved = tmp_path / "q.svg"
    picture.save(saved)
    assert saved.read_text() == picture.svg
    with pytest.raises(FileExistsError):
        picture.save(saved)
    picture.save(saved, force=True)


# Curves against the measure of the design's own effect, over its own domain.
@pytest.mark.parametrize("test, options, keywords, x_label", [
    ("sequential", ["--endpoint", "survival", "--effect-range", "0.5:0.9"],
     dict(endpoint="survival", effect_range=(0.5, 0.9)), "Hazard ratio"),
    ("equivalence", ["--log", "--lower", "0.8", "--upper", "1.25", "--cv", "0.2", "--effect-range", "0.75:1.3"],
     dict(log=True, lower=0.8, upper=1.25, cv=0.2, effect_range=(0.75, 1.3)), "True ratio of the means"),
    ("equivalence", ["--lower", "-0.5", "--upper", "0.5", "--sigma", "1", "--effect-range", "-0.6:0.6"],
     dict(lower=-0.5, upper=0.5, sigma=1, effect_range=(-0.6, 0.6)), "True difference of the means"),
])
def test_plots_against_the_designs_own_effect(program, tmp_path, test, options, keywords, x_label):
    path = tmp_path / "p.svg"
    _, err, status = run(program, "--test", test, *options, "--plot-against", "effect", "--size", "30,60",
                         "--plot", str(path))
    assert status == 0, err
    picture = quorvan.plot(test, against="effect", n=[30, 60], **keywords)
    assert picture.svg == path.read_text()
    assert f">{x_label}</text>" in picture.svg


@pytest.mark.parametrize("test", catalogue_tests())
def test_sample_size_is_the_first_size_reaching_the_power(program, test):
    example = next(keywords_of(a) for a in help_examples(program, test))
    design = {k: (v[0] if isinstance(v, list) and not listed(test, k) else v) for k, v in example.items()
              if k not in ("test", "power", "sizes", "format", "plot", "solve")}
    # The parameters that follow a power target (a sequential design's power)
    # take it in the search; power() at a size has no target and is given it.
    following = [name for name, spec in quorvan._CATALOGUE[test]["parameters"] if spec["follows_power"]]
    for target in (0.5, 0.8, 0.95):
        n = quorvan.sample_size(test, power=target, **design)
        searched = quorvan.table(test, power=target, **design)
        assert searched.ending == "reached" and n <= searched.reached_size
        at_target = {**design, **{name: target for name in following}}
        assert quorvan.power(test, n=n, **at_target) >= target
        least = quorvan._CATALOGUE[test]["least_size"]
        if n > least:
            below = quorvan.power(test, n=n - 1, **at_target)
            assert math.isnan(below) or below < target


def solve_size_examples(program):
    """(test, arguments) of every --solve size example of every test."""
    return [(test, arguments) for test in catalogue_tests() for arguments in help_examples(program, test)
            if "size" == keywords_of(arguments).get("solve")]


def test_sample_size_equals_the_command_lines_solve_size(program):
    examples = solve_size_examples(program)
    assert {test for test, _ in examples} >= {"ttest", "regression", "chisq"}
    for test, arguments in examples:
        out, err, status = run(program, *arguments, "--format", "csv")
        assert status == 0, err
        header, line = [row.split(",") for row in out.splitlines() if not row.startswith("#")]
        words = {k: v for k, v in keywords_of(arguments).items() if k not in ("test", "solve")}
        assert quorvan.sample_size(test, **words) == int(line[header.index("n1" if "n1" in header else "n")]), arguments


def test_smallest_parameter_equals_the_command_lines_parameter_search(program):
    """Each test's searched parameter (a cluster trial's cluster size), from
    its --help examples and at sizes where the search finds a value and where
    none reaches the power: the value, the power and the reason agree."""
    searching = [test for test in catalogue_tests() if quorvan._CATALOGUE[test]["parameter_search"]]
    assert searching == ["cluster"]
    for test in searching:
        parameter = quorvan._CATALOGUE[test]["parameter_search"]
        word = parameter.replace("_", "-")
        examples = [a for a in help_examples(program, test) if keywords_of(a).get("solve") == word]
        assert examples, test
        for arguments in examples:
            for size in ("30", "10", "6"):
                at = arguments.index("--size") + 1
                arguments = arguments[:at] + [size] + arguments[at + 1:]
                out, err, status = run(program, *arguments, "--format", "json")
                assert status == 0, err
                expected = json.loads(out)["solutions"][0]
                words = {k: v for k, v in keywords_of(arguments).items() if k not in ("test", "solve", "n")}
                found = quorvan.smallest_parameter(test, parameter, n=int(size), **words)
                assert found == {parameter: expected[parameter], "power": expected["power"],
                                 "why": expected.get("why")}, arguments
                assert (found[parameter] is None) == (size != "30"), arguments


def test_sawtooth_sizes_and_marked_rows(program):
    # π0 = 0.65, π1 = 0.8, one-sided: 55 reaches 0.8 first, 56-58 and 60-61
    # fall short again, every N from 62 to 110 reaches it (exact rational
    # enumeration of the binomial tails).
    design = dict(p0=0.65, p1=0.8, alternative="greater")
    n = quorvan.sample_size("binomial", power=0.8, **design)
    assert (n, n.sustained, n.checked) == (55, 62, 110)
    searched = quorvan.table("binomial", power=0.8, **design)
    assert (searched.reached_size, searched.sustained_size, searched.checked_size) == (55, 62, 110)
    assert searched["n"][-1] == 62
    assert searched["n"][searched["short_again"]].tolist() == [56, 57, 58, 60, 61]
    out, err, status = run(program, "--test", "binomial", "--p0", "0.65", "--p1", "0.8", "--alternative",
                           "greater", "--power", "0.8", "--format", "csv")
    assert status == 0, err
    header, tables = csv_tables(out)
    marks = [row[header.index("short_again")] == "true" for row in tables["0.8"]]
    assert marks == searched["short_again"].tolist()
    monotone = quorvan.sample_size("ttest", power=0.8, d=0.5)
    assert (monotone.sustained, monotone.checked) == (None, None)
    assert "short_again" not in quorvan.table("ttest", power=0.8, d=0.5)


@pytest.mark.parametrize("test, design, power, size", [
    # Published examples: a one-sided two-sample t-test with d = 0.5, and the
    # test of R² = 0 of five predictors with f² = 0.15.
    ("ttest", dict(alternative="greater", d=0.5), 0.95, 88),
    ("regression", dict(predictors=5, f2=0.15), 0.95, 138),
])
def test_sample_size_of_published_examples(test, design, power, size):
    assert quorvan.sample_size(test, power=power, **design) == size


# Mixed designs whose lists and matrices the module takes as sequences and
# rows: the command line's options, and the same design as keywords.
MIXED_DESIGNS = [
    (["--between", "2", "--within", "3", "--cell-means", "0,0.3,0.6,0,0,0", "--sd", "1", "--rho", "0.5",
      "--effect", "B1:W1"],
     dict(between=2, within=[3], cell_means=[[0, 0.3, 0.6], [0, 0, 0]], sd=1, rho=0.5, effect="B1:W1")),
    (["--within", "3", "--cell-means", "0,0.3,0.6", "--sd", "1,2,1.5", "--correlation",
      "1,0.5,0.2,0.5,1,0.4,0.2,0.4,1", "--correction", "hf"],
     dict(within=3, cell_means=np.array([0, 0.3, 0.6]), sd=[1, 2, 1.5],
          correlation=np.array([[1, 0.5, 0.2], [0.5, 1, 0.4], [0.2, 0.4, 1]]), correction="hf")),
    (["--between", "2,2", "--within", "2", "--cell-means", "0,0.5,0,0.1,0,0.4,0,0.1", "--sd", "1", "--rho", "0.3",
      "--effect", "B2:W1", "--correction", "pillai"],
     dict(between=[2, 2], within=2, cell_means=[0, 0.5, 0, 0.1, 0, 0.4, 0, 0.1], sd=1, rho=0.3, effect="B2:W1",
          correction="pillai")),
]


@pytest.mark.parametrize("options, design", MIXED_DESIGNS)
def test_mixed_designs_equal_the_command_lines_csv(program, tmp_path, options, design):
    out, err, status = run(program, "--test", "mixed", *options, "--scale", "1,2", "--sizes", "10:30:5",
                           "--format", "csv")
    assert status == 0, err
    header, tables = csv_tables(out)
    for scale in (1, 2):
        rows = tables[str(scale)]
        sizes = [int(row[1]) for row in rows]
        expected = [power_of(row[2]) for row in rows]
        table = quorvan.table("mixed", scale=scale, sizes=(10, 30, 5), **design)
        assert list(table) == header and table["n"].tolist() == sizes
        assert all(same(a, b) for a, b in zip(table["power"].tolist(), expected))
        powers = quorvan.power("mixed", n=sizes, scale=scale, **design)
        assert all(same(a, b) for a, b in zip(powers.tolist(), expected))
    out, err, status = run(program, "--test", "mixed", *options, "--scale", "1", "--solve", "size", "--power", "0.8",
                           "--format", "csv")
    assert status == 0, err
    header, line = [row.split(",") for row in out.splitlines() if not row.startswith("#")]
    assert quorvan.sample_size("mixed", power=0.8, scale=1, **design) == int(line[header.index("n")])
    out, err, status = run(program, "--test", "mixed", *options, "--solve", "effect", "--size", "30", "--power", "0.8",
                           "--format", "csv")
    assert status == 0, err
    header, line = [row.split(",") for row in out.splitlines()]
    assert quorvan.detectable_effect("mixed", n=30, power=0.8, **design) == {"scale": float(line[2])}
    path = tmp_path / "mixed.svg"
    _, err, status = run(program, "--test", "mixed", *options, "--plot-against", "effect", "--effect-range", "0.5:2",
                         "--size", "20,40", "--plot", str(path))
    assert status == 0, err
    assert quorvan.plot("mixed", against="effect", effect_range=(0.5, 2), n=[20, 40], **design).svg == path.read_text()


def test_boundary_plot_equals_the_command_lines_picture(program, tmp_path):
    path = tmp_path / "b.svg"
    _, err, status = run(program, "--test", "sequential", "--looks", "4", "--futility", "ld-pocock", "--alternative",
                         "greater", "--level", "0.025", "--plot-against", "information", "--plot", str(path))
    assert status == 0, err
    picture = quorvan.plot("sequential", looks=4, futility="ld-pocock", alternative="greater", level=0.025,
                           against="information")
    assert picture.svg == path.read_text()
    for words, message in ((dict(d=0.3), "d: not with against='information'"),
                           (dict(sizes=(10, 20)), "sizes: not with against='information'")):
        with pytest.raises(ValueError, match=message):
            quorvan.plot("sequential", against="information", **words)
    with pytest.raises(ValueError, match="only for a design with several looks"):
        quorvan.plot("ttest", against="information")


def test_a_power_target_is_the_sequential_designs_power(program, tmp_path):
    # As --solve size --power 0.9 finds 239 per group (235 for the fixed t
    # test, times the inflation factor 1.0161 at power 0.9).
    assert quorvan.sample_size("sequential", d=0.3, looks=3, power=0.9) == 239
    assert quorvan.sample_size("sequential", d=0.3, looks=3, power=0.9, design_power=0.9) == 239
    assert list(quorvan.sample_size("sequential", d=0.3, looks=3, power=[0.8, 0.9])) == \
        [quorvan.sample_size("sequential", d=0.3, looks=3, power=p) for p in (0.8, 0.9)]
    with pytest.raises(ValueError, match="design_power '0.8': differs from power 0.9"):
        quorvan.sample_size("sequential", d=0.3, looks=3, power=0.9, design_power=0.8)
    path = tmp_path / "b.svg"
    _, err, status = run(program, "--test", "sequential", "--looks", "3", "--futility", "ld-obf", "--power", "0.9",
                         "--plot-against", "information", "--plot", str(path))
    assert status == 0, err
    at_target = quorvan.plot("sequential", looks=3, futility="ld-obf", power=0.9, against="information").svg
    assert at_target == path.read_text()
    assert at_target != quorvan.plot("sequential", looks=3, futility="ld-obf", against="information").svg



@pytest.mark.parametrize("options", [
    ["--p1", "0.5", "--p2", "0.7"],
    ["--p1", "0.3", "--p2", "0.1", "--ratio", "2", "--alternative", "less"],
    ["--p1", "0.5", "--p2", "0.505"],
])
def test_table_quantities_equal_the_command_lines_json(program, options):
    """The methods' powers side by side at the size reached, Fisher's among
    them or, beyond its bound, None with the reason in its meaning, as the
    command line's JSON gives them."""
    out, err, status = run(program, "--test", "proportions", *options, "--power", "0.8", "--format", "json")
    assert status == 0, err
    reached = json.loads(out)["tables"][0]
    cli = {q["name"]: q for q in reached["quantities"]}
    words = {k: v for k, v in keywords_of(["--test", "proportions", *options]).items() if k != "test"}
    table = quorvan.table("proportions", power=0.8, **words)
    assert table.reached_size == reached["reached_size"]
    assert list(table.quantities) == ["power_corrected", "power_uncorrected", "power_arcsine", "power_fisher"]
    fisher = table.quantities["power_fisher"]
    n2 = int(table["n2"][-1])
    assert (fisher is None) == (table.reached_size + n2 > 100000)
    assert ("not computed above N1 + N2 = 100000" in table.meanings["power_fisher"]) == (fisher is None)
    assert fisher == cli["power_fisher"]["value"]
    assert table.meanings == {name: q["meaning"] for name, q in cli.items()}
