#!/usr/bin/env bash
# Builds the Python module (python/) into a virtual environment made from
# Debian's Python (build/python-venv, seeing Debian's pybind11, numpy, pytest
# and statsmodels), builds the command line it is compared with, and runs
# the module's tests. Works unattended (CI=true, no standard input).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
jobs=$(nproc)

# The command line, whose csv output the module's numbers must equal.
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$jobs" --target quorvan

venv=build/python-venv
[ -x "$venv/bin/python" ] || /usr/bin/python3 -m venv --system-site-packages "$venv"
"$venv/bin/python" -m pip install --quiet --no-build-isolation --no-deps --no-index --force-reinstall ./python

# From build/, so that the installed module is imported, not python/quorvan.
# pytest's exit status 5 (no test collected) is a failure too.
status=0
(cd build && QUORVAN_PROGRAM="$PWD/release/quorvan" python-venv/bin/python -m pytest -q -p no:cacheprovider \
  ../python/tests) || status=$?
if [ "$status" -eq 5 ]; then echo "test-python: no test was collected"; exit 1; fi
exit "$status"
