#!/usr/bin/env python3
"""Runs the README's examples and compares what they print with what the
README shows, so that no example can go stale.

Two kinds of example are run:

- an indented block whose first line starts with "$ quorvan": the command
  (continued on the next lines while a line ends with "|") runs in bash with
  the built program first on the PATH, in an empty folder; the block's other
  lines are its standard output. A line "..." in the README stands for any
  number of lines.
- a ```python block of ">>>" lines: run as a doctest (ellipsis and
  whitespace-insensitive), in an empty folder, with the module importable.

Usage: check-readme-examples.py README BUILD_DIR [--python PYTHON]
Exits 1 and shows each example that differs; prints "N passed, N failed".
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

ELLIPSIS_LINE = "..."


def indented_blocks(lines):
    """Yields (line number, lines) of each block indented by four spaces."""
    block, start = [], 0
    for number, line in enumerate(lines, 1):
        if line.startswith("    ") or (block and not line.strip()):
            if not block:
                start = number
            block.append(line[4:] if line.startswith("    ") else "")
            continue
        if block:
            yield start, block
            block = []
    if block:
        yield start, block


def shell_examples(lines):
    """Yields (line number, command, expected output lines)."""
    for start, block in indented_blocks(lines):
        if not block[0].startswith("$ quorvan"):
            continue
        # A block may hold several examples, each from its "$ quorvan" line.
        starts = [i for i, line in enumerate(block) if line.startswith("$ quorvan")] + [len(block)]
        for first, end in zip(starts, starts[1:]):
            example = block[first:end]
            while not example[-1].strip():
                example.pop()
            command = [example[0][2:]]
            index = 1
            while command[-1].rstrip().endswith("|") and index < len(example):
                command.append(example[index].strip())
                index += 1
            yield start + first, "\n".join(command), example[index:]


def matches(expected, actual):
    """Whether `actual` lines match `expected`, where "..." matches any lines."""
    if not expected:
        return not actual
    if expected[0].strip() == ELLIPSIS_LINE:
        return any(matches(expected[1:], actual[skip:]) for skip in range(len(actual) + 1))
    return bool(actual) and expected[0].rstrip() == actual[0].rstrip() and matches(expected[1:], actual[1:])


def run_shell(command, build_dir, folder):
    environment = dict(os.environ, PATH=os.path.abspath(build_dir) + os.pathsep + os.environ["PATH"])
    result = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=folder, env=environment,
                            capture_output=True, text=True, timeout=120)
    output = result.stdout.split("\n")
    while output and not output[-1].strip():
        output.pop()
    return result.returncode, output, result.stderr


def python_blocks(text):
    """Yields (line number, source) of each ```python block."""
    for match in re.finditer(r"^```python\n(.*?)^```", text, re.S | re.M):
        yield text.count("\n", 0, match.start()) + 1, match.group(1)


DOCTEST_RUNNER = r"""
import doctest, sys
source = sys.stdin.read()
test = doctest.DocTestParser().get_doctest(source, {}, "README", "README.md", 0)
runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
runner.run(test)
sys.exit(1 if runner.failures else 0)
"""


def run_python(source, python, folder):
    result = subprocess.run([python, "-c", DOCTEST_RUNNER], input=source, cwd=folder, capture_output=True,
                            text=True, timeout=300)
    return result.returncode, result.stdout + result.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("readme")
    parser.add_argument("build_dir")
    parser.add_argument("--python", help="the Python with the module installed; no Python examples without it")
    arguments = parser.parse_args()
    with open(arguments.readme, encoding="utf-8") as file:
        text = file.read()
    passed = failed = 0
    with tempfile.TemporaryDirectory() as folder:
        for line, command, expected in shell_examples(text.split("\n")):
            status, actual, errors = run_shell(command, arguments.build_dir, folder)
            if status == 0 and matches(expected, actual):
                passed += 1
                continue
            failed += 1
            print(f"README.md:{line}: $ {command}\n  status {status}{': ' + errors.strip() if errors else ''}")
            print("  shown:\n    " + "\n    ".join(expected) + "\n  printed:\n    " + "\n    ".join(actual))
        if arguments.python:
            for line, source in python_blocks(text):
                status, report = run_python(source, arguments.python, folder)
                if status == 0:
                    passed += 1
                    continue
                failed += 1
                print(f"README.md:{line}: the Python example differs\n{report}")
    print(f"README examples: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
