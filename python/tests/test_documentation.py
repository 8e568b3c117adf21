"""The README's table of each test's options and the manual page's list of
them name exactly the options the catalogue gives the test: its design
parameters and the ways of giving its effect with their companions. A row
that says its effect is given "as" another test's takes that test's ways. The
manual page's entry of --test names every test."""

import re
from pathlib import Path

import pytest

import quorvan

SOURCE = Path(__file__).resolve().parents[2]


def catalogue_options(test):
    """The --options of a test's design and effect, as the catalogue has them."""
    words = quorvan.keywords(test)
    names = words["design"][1:] + words["effect"]
    names += [companion for companion in ("sd", "r2_reduced") if words[companion]]
    return {"--" + name.replace("_", "-") for name in names}


def readme_rows():
    """{test: (options named in its row, the test its effect refers to)}."""
    rows = {}
    in_options_table = False
    for line in (SOURCE / "README.md").read_text().splitlines():
        # Only the tables of tests' options: a header "| `--test` | design options | ...".
        if line.startswith("| `--"):
            in_options_table = line.startswith("| `--test` | design options")
            continue
        # The cells, split at the bars a cell does not escape ("a\\|b"); a
        # fourth cell (the method) is not an option list.
        cells = re.split(r"(?<!\\)\|", line)[1:-1]
        match = re.match(r"^\s*`([\w-]+)`", cells[0]) if len(cells) >= 3 else None
        if not in_options_table or not match:
            continue
        test, design, effect = match.group(1), cells[1], cells[2]
        named = set(re.findall(r"--[a-z0-9-]*[a-z0-9]", design + effect))
        refers = re.search(r"as `(\w+)`", effect)
        rows[test] = (named, refers.group(1) if refers else None)
    return rows


def manual_entries():
    """The same, from the manual page's "Design and effect" list."""
    page = (SOURCE / "man" / "quorvan.1").read_text()
    section = page.split(".SS Design and effect", 1)[1].split("\n.SS ", 1)[0]
    entries = {}
    for entry in section.split("\n.TP\n")[1:]:
        text = entry.replace("\\-", "-")
        test = re.match(r"\.B ([\w-]+)", text).group(1)
        named = set(re.findall(r"--[a-z0-9-]*[a-z0-9]", text))
        refers = re.search(r"as for\s*\n\.BR? (\w+)", text)
        entries[test] = (named, refers.group(1) if refers else None)
    return entries


# The options a row may name besides the test's own: the general ones it
# refers to in passing.
GENERAL = {"--level", "--power", "--sizes", "--size", "--solve", "--format", "--plot", "--plot-against",
           "--effect-range", "--force", "--test"}


@pytest.mark.parametrize("source", [readme_rows, manual_entries], ids=["README", "manual"])
def test_each_test_documented_with_its_options(source):
    documented = source()
    assert set(documented) == set(quorvan.tests())
    for test, (named, refers) in documented.items():
        expected = catalogue_options(test)
        seen = named | (documented[refers][0] if refers else set())
        assert expected <= seen, f"{test}: {sorted(expected - seen)} not documented"
        assert named - GENERAL <= expected, f"{test}: {sorted(named - GENERAL - expected)} not options of it"


def test_manual_test_option_names_every_test():
    """The manual page's entry of --test names each test of the catalogue."""
    page = (SOURCE / "man" / "quorvan.1").read_text()
    entry = page.split('.BI \\-\\-test " test"\n', 1)[1].split("\n.TP\n", 1)[0].replace("\\-", "-")
    named = set(re.findall(r"^\.BR? ([\w-]+)", entry, flags=re.M))
    assert named == set(quorvan.tests())
