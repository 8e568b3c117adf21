#!/usr/bin/env bash
# Installs what building and testing QUORVAN needs, from Debian's packages,
# when it is missing: compiler, the lld linker (the test programs), CMake,
# GoogleTest, Google Benchmark, Boost headers (an independent reference for the
# numerical tests), clang (fuzzing), clang-tidy, the manual page checkers, and
# the header-only option parser and JSON library of the command line.
set -euo pipefail
packages=(g++ lld cmake libgtest-dev libbenchmark-dev libboost-dev clang libclang-rt-14-dev clang-tidy groff-base mandoc libcli11-dev nlohmann-json3-dev)
# The plot tests: xmllint checks an SVG picture, rsvg-convert draws it (with
# the DejaVu fonts) and libpng reads the PNG back.
packages+=(libxml2-utils librsvg2-bin fonts-dejavu-core libpng-dev)
# The Python module (python/, scripts/test-python.sh): built with pybind11
# into a virtual environment of Debian's Python, tested with pytest against
# statsmodels; pandas for the README's example.
packages+=(python3-dev python3-pybind11 pybind11-dev python3-numpy python3-pytest python3-statsmodels
           python3-setuptools python3-venv python3-pip python3-pandas)

# The web page: emscripten (which runs on node-acorn) builds it; chromium,
# its driver and selenium drive it in the tests.
packages+=(emscripten node-acorn chromium chromium-driver python3-selenium)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
