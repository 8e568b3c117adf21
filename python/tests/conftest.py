"""The command line the module is compared with: QUORVAN_PROGRAM, or the
release build of the checkout (scripts/test-python.sh builds it)."""

import os
import re
import subprocess
from pathlib import Path

import pytest

import quorvan

PROGRAM = Path(os.environ.get("QUORVAN_PROGRAM", Path(__file__).resolve().parents[2] / "build/release/quorvan"))


@pytest.fixture(scope="session")
def program():
    if not PROGRAM.is_file():
        pytest.skip(f"no command line at {PROGRAM}: build it (scripts/test-python.sh does) or set QUORVAN_PROGRAM")
    return str(PROGRAM)


def run(program, *arguments):
    """The command line's standard output, error and status."""
    done = subprocess.run([program, *arguments], capture_output=True, text=True, check=False)
    return done.stdout, done.stderr, done.returncode


def help_examples(program, test):
    """The example command lines of a test's --help, as argument lists."""
    out, _, _ = run(program, "--test", test, "--help")
    text = out.split("Examples:\n", 1)[1].replace("\\\n", " ")
    return [re.sub(r"^\s*quorvan\s+", "", line).split() for line in text.splitlines() if "quorvan" in line]


def listed(test, name):
    """Whether the keyword's values make one value (a list or a matrix: the
    effects, the cell means, a mixed design's levels), not one table each."""
    described = quorvan.keywords(test)["described"].get(name)
    return described is not None and described["kind"] in ("list", "matrix")


def keywords_of(arguments):
    """A command line's options as the module's keywords: ("--levels-a", "3")
    becomes levels_a=3, a list of values (or one of a list's) a list, a flag True."""
    test = arguments[arguments.index("--test") + 1]
    words = {}
    i = 0
    while i < len(arguments):
        name = arguments[i][2:].replace("-", "_")
        if i + 1 == len(arguments) or arguments[i + 1].startswith("--"):
            words[name] = True
            i += 1
            continue
        text = arguments[i + 1]
        if name == "sizes":
            words[name] = tuple(int(part) for part in text.split(":"))
        elif name == "size":
            words["n"] = [int(part) for part in text.split(",")]
        elif name in ("test", "plot", "format", "solve", "plot_against", "effect_range", "alternative", "effect"):
            words[name] = text
        else:
            if not re.fullmatch(r"[-+0-9.eE,]+", text):
                words[name] = text  # a choice's word
                i += 2
                continue
            values = [float(part) if re.search(r"[.eE]", part) else int(part) for part in text.split(",")]
            words[name] = values if "," in text or listed(test, name) else values[0]
        i += 2
    return words


def catalogue_tests():
    return list(quorvan.tests())
