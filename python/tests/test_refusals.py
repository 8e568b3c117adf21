"""The command line and the module refuse the same designs with the same
field and message: both show the engine's one refusal routine. Each row is a
bad design, one of every kind of refusal of every test."""

import re

import pytest

import quorvan
from conftest import run

# (test, keywords of the module, arguments of the command line besides
# --test and --sizes, the field refused ("design": the design's fields
# together), the message as the module words it)
CASES = [
    ("anova", {"groups": 1, "f": 0.2}, ["--groups", "1", "--f", "0.2"], "groups",
     "expects a whole number from 2 to 2147483647"),
    ("anova", {"f": 0.2}, ["--f", "0.2"], "groups",
     "missing; the test anova needs it (a whole number from 2 to 2147483647)"),
    ("anova", {"groups": 3, "f": 0.2, "level": 1}, ["--groups", "3", "--f", "0.2", "--level", "1"], "level",
     "expects a number strictly between 0 and 1"),
    ("anova", {"groups": 3, "effects": [1e-170, 2e-170, 3e-170], "sd": 1},
     ["--groups", "3", "--effects", "1e-170,2e-170,3e-170", "--sd", "1"], "effects", "the effects are all equal"),
    ("anova", {"groups": 3, "effects": [1, 2], "sd": 1}, ["--groups", "3", "--effects", "1,2", "--sd", "1"],
     "effects", "expects 3 numbers separated by commas, one per level of the factor tested"),
    ("anova", {"groups": 60, "effects": [1, 2], "sd": 1}, ["--groups", "60", "--effects", "1,2", "--sd", "1"],
     "effects", "at most 50 effects; with 60 give range, delta or f"),
    ("blocks", {"treatments": 1, "f": 0.2}, ["--treatments", "1", "--f", "0.2"], "treatments",
     "expects a whole number from 2 to 2147483647"),
    ("twoway", {"levels_a": 2, "levels_b": 2, "effect": "interaction", "f": 0.2},
     ["--levels-a", "2", "--levels-b", "2", "--effect", "interaction", "--f", "0.2"], "design",
     "the interaction is tested only with interactions in the model"),
    ("twoway", {"levels_a": 2, "levels_b": 2, "interactions": True, "effect": "interaction", "range": 1, "sd": 1},
     ["--levels-a", "2", "--levels-b", "2", "--interactions", "--effect", "interaction", "--range", "1", "--sd",
      "1"], "range", "the interaction's effect is given as f, delta or cell means"),
    ("twoway", {"levels_a": 2, "levels_b": 2, "interactions": True, "effect": "interaction",
                "cell_means": [1, 2, 3, 4], "sd": 1},
     ["--levels-a", "2", "--levels-b", "2", "--interactions", "--effect", "interaction", "--cell-means",
      "1,2,3,4", "--sd", "1"], "cell_means",
     "the means have no interaction (each row is another shifted by a constant)"),
    ("twoway", {"levels_a": 2, "levels_b": 2, "interactions": True, "effect": "interaction",
                "cell_means": [1, 2, 3], "sd": 1},
     ["--levels-a", "2", "--levels-b", "2", "--interactions", "--effect", "interaction", "--cell-means",
      "1,2,3", "--sd", "1"], "cell_means",
     "expects 4 numbers separated by commas (levels_a times levels_b), row by row"),
    ("paired", {"d": 0}, ["--d", "0"], "d",
     "expects a number other than 0, or several separated by commas"),
    ("ftest", {"df1": 2, "c1": 1, "c0": 1.5, "c": 0.2}, ["--df1", "2", "--c1", "1", "--c0", "1.5", "--c", "0.2"],
     "c0", "expects a whole number from -2147483648 to 2147483647"),
    ("correlation", {"rho": 1}, ["--rho", "1"], "rho",
     "expects a number strictly between -1 and 1, other than 0, or several separated by commas"),
    ("proportions", {"p1": 0.5, "p2": 0.5}, ["--p1", "0.5", "--p2", "0.5"], "p2",
     "expects a proportion other than p1"),
    ("ttest", {"alternative": "sideways", "d": 0.3}, ["--alternative", "sideways", "--d", "0.3"], "alternative",
     "expects two-sided, greater or less"),
    ("onesample", {"difference": 1, "sd": 0}, ["--difference", "1", "--sd", "0"], "sd", "expects a number above 0"),
    ("regression", {"predictors": 3, "tested": 4, "f2": 0.1}, ["--predictors", "3", "--tested", "4", "--f2", "0.1"],
     "tested", "expects at most predictors 3"),
    ("regression", {"predictors": 3, "tested": 2, "r2": 0.1}, ["--predictors", "3", "--tested", "2", "--r2", "0.1"],
     "r2", "not with tested; the R2 of Q predictors added is f2, or r2_full with r2_reduced"),
    ("regression", {"predictors": 3, "r2_full": 0.3, "r2_reduced": 0.1},
     ["--predictors", "3", "--r2-full", "0.3", "--r2-reduced", "0.1"], "tested",
     "missing; r2_full needs it (a whole number from 1 to 2147483647)"),
    ("regression", {"predictors": 3, "tested": 1, "r2_full": 0.3, "r2_reduced": 0.3},
     ["--predictors", "3", "--tested", "1", "--r2-full", "0.3", "--r2-reduced", "0.3"], "r2_reduced",
     "expects less than r2_full 0.3"),
    ("chisq", {"df": 0, "w": 0.3}, ["--df", "0", "--w", "0.3"], "df", "expects a whole number from 1 to 2147483647"),
    # An effect equal to its null value, refused with the value given.
    ("logistic", {"p0": 0.3, "odds_ratio": 1}, ["--p0", "0.3", "--odds-ratio", "1"], "odds_ratio",
     "expects a ratio other than 1 (1 is no effect)"),
    ("logistic", {"p0": 0.3, "x_proportion": 0.4, "p1": 0.3}, ["--p0", "0.3", "--x-proportion", "0.4", "--p1", "0.3"],
     "p1", "expects an event rate other than p0 (no effect)"),
    ("wilcoxon", {"p_greater": 0.5}, ["--p-greater", "0.5"], "p_greater",
     "expects a probability other than 1/2 (1/2 is no effect)"),
    ("mannwhitney", {"parent": "cauchy", "d": 0.5}, ["--parent", "cauchy", "--d", "0.5"], "parent",
     "expects normal, logistic, laplace or min-are"),
    # A correlation matrix that is not positive definite once rho2 takes its place.
    ("dependent-correlations", {"upper_triangle": [0.9, 0.5, 0.9], "rho2": 0.3},
     ["--upper-triangle", "0.9,0.5,0.9", "--rho2", "0.3"], "upper_triangle",
     "the correlation matrix is not positive definite with rho2 0.3 in its place"),
    ("dependent-correlations", {"upper_triangle": [0.5, 0.2, 0.2, 0.2, 0.2], "rho2": 0.3},
     ["--upper-triangle", "0.5,0.2,0.2,0.2,0.2", "--rho2", "0.3"], "upper_triangle",
     "expects 3 values (3 variables) or 6 (4 variables)"),
]


def field_and_message(text, spell_options):
    """(field, message) of a one-line refusal: "field 'value': message",
    "field: message", or the design's fields given, then ": message"."""
    if spell_options:
        text = re.sub(r"--([a-z0-9-]+)", lambda m: m.group(1).replace("-", "_"), text)
    quoted = re.match(r"^(\w+) '[^']*': (.*)$", text)
    if quoted:
        return quoted.group(1), quoted.group(2)
    field, _, message = text.partition(": ")
    return (field if re.fullmatch(r"\w+", field) else "design"), message


@pytest.mark.parametrize("test, keywords, arguments, field, message", CASES,
                         ids=[f"{case[0]}-{case[3]}-{i}" for i, case in enumerate(CASES)])
def test_both_hosts_refuse_alike(program, test, keywords, arguments, field, message):
    _, err, status = run(program, "--test", test, *arguments, "--sizes", "10:12")
    assert status == 2
    assert err.startswith("quorvan: ")
    assert field_and_message(err.strip()[len("quorvan: "):], spell_options=True) == (field, message)
    with pytest.raises(ValueError) as refused:
        quorvan.power(test, 20, **keywords)
    assert field_and_message(str(refused.value), spell_options=False) == (field, message)


# A search for the size with an effect on the side a one-sided alternative
# excludes: (test, keywords, arguments besides --test, --solve size and
# --power 0.8, the message as the module words it).
WRONG_SIDE = [
    ("onesample", {"d": 0.3, "alternative": "less"}, ["--d", "0.3", "--alternative", "less"],
     "d = 0.3 with alternative less: the power never exceeds the level"),
    ("correlation", {"rho": -0.25, "alternative": "greater"}, ["--rho", "-0.25", "--alternative", "greater"],
     "rho = -0.25 with alternative greater: the power never exceeds the level"),
    ("proportions", {"p1": 0.5, "p2": 0.4, "alternative": "greater"},
     ["--p1", "0.5", "--p2", "0.4", "--alternative", "greater"],
     "p2 = 0.4 with alternative greater: the power never exceeds the level"),
]


@pytest.mark.parametrize("test, keywords, arguments, message", WRONG_SIDE, ids=[c[0] for c in WRONG_SIDE])
def test_searches_against_the_alternative_refused_alike(program, test, keywords, arguments, message):
    _, err, status = run(program, "--test", test, *arguments, "--solve", "size", "--power", "0.8")
    assert status == 2
    assert re.sub(r"--([a-z0-9-]+)", r"\1", err.strip()) == "quorvan: " + message
    for search in (lambda: quorvan.sample_size(test, 0.8, **keywords),
                   lambda: quorvan.table(test, power=0.8, **keywords)):
        with pytest.raises(ValueError, match=re.escape(message)):
            search()
    # The power itself is still given: below the level at every size.
    assert quorvan.power(test, 50, **keywords) < 0.05


def test_detectable_effect_refused_where_its_search_cannot_start(program):
    # The smallest detectable rho2 is sought from r12 in its place, where this
    # matrix is not positive definite (at rho2 = -0.9 it is, and has a power).
    message = "the correlation matrix is not positive definite with rho2 equal to r12"
    _, err, status = run(program, "--test", "dependent-correlations", "--upper-triangle", "0.9,0.5,-0.9",
                         "--solve", "effect", "--size", "200", "--power", "0.8")
    assert status == 2
    assert message.replace("rho2", "--rho2") in err
    with pytest.raises(ValueError, match=message):
        quorvan.detectable_effect("dependent-correlations", n=200, power=0.8, upper_triangle=[0.9, 0.5, -0.9])
    assert quorvan.power("dependent-correlations", 20, upper_triangle=[0.9, 0.5, -0.9], rho2=-0.9) > 0.99
