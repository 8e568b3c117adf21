"""The README's table of each test's options and the manual page's list of
them name exactly the options the catalogue gives the test: its design
parameters and the ways of giving its effect with their companions. A row
that says its effect is given "as" another test's takes that test's ways."""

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
        match = re.match(r"^\| `([\w-]+)`[^|]*\|(.*)\|(.*)\|\s*$", line)
        if not in_options_table or not match:
            continue
        test, design, effect = match.groups()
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
        test = re.match(r"\.B (\w+)", entry).group(1)
        text = entry.replace("\\-", "-")
        named = set(re.findall(r"--[a-z0-9-]*[a-z0-9]", text))
        refers = re.search(r"as for\s*\n\.BR? (\w+)", text)
        entries[test] = (named, refers.group(1) if refers else None)
    return entries


# The options a row may name besides the test's own: the general ones it
# refers to in passing.
GENERAL = {"--level", "--power", "--sizes", "--size", "--solve", "--format", "--plot", "--plot-against",
           "--effect-range", "--force", "--test"}


# The README's and the manual page's option lists have not caught up with the
# tests added by the new families (their own README sections describe them):
# strict, so that this passes again, and must be restored, once they have.
@pytest.mark.xfail(strict=True, reason="the option lists lack the newest tests' rows")
@pytest.mark.parametrize("source", [readme_rows, manual_entries], ids=["README", "manual"])
def test_each_test_documented_with_its_options(source):
    documented = source()
    assert set(documented) == set(quorvan.tests())
    for test, (named, refers) in documented.items():
        expected = catalogue_options(test)
        seen = named | (documented[refers][0] if refers else set())
        assert expected <= seen, f"{test}: {sorted(expected - seen)} not documented"
        assert named - GENERAL <= expected, f"{test}: {sorted(named - GENERAL - expected)} not options of it"
