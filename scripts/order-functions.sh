#!/usr/bin/env bash
# Writes app/hot-functions.txt: the functions a typical run of QUORVAN
# executes, which the link places side by side at the start of the program's
# code (see CMakeLists.txt). A short run then maps a few hundred kilobytes of
# code instead of nearly all two megabytes, page by page: on a virtual machine
# each page the kernel maps costs about a microsecond and each fault several,
# a fifth of a 1000-row table's whole run.
#
#   scripts/order-functions.sh [quorvan-binary]
#
# The functions are those valgrind's callgrind sees in a few typical runs: a
# command-line table, a command-line search with JSON output, and dialogue
# sessions. Valgrind hides AVX-512 from the program, so the AVX-512 and EVEX
# versions of the functions seen are added by name, as are the C library's
# IFUNC resolvers, which run before callgrind starts counting. Re-run after
# changes that add or rename functions on these paths; a name that no longer
# exists is ignored by the linker, so a stale list only costs speed.
set -euo pipefail
cd "$(dirname "$0")/.."
quorvan=$(realpath "${1:-build/release/quorvan}")
out=app/hot-functions.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each run in the scratch folder, where the dialogue leaves its transcript.
profile() {  # profile NAME INPUT-FILE ARGS...
  local name=$1 input=$2
  shift 2
  (cd "$work" && valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/$name.out" \
    "$quorvan" "$@" <"$input" >/dev/null 2>&1) || true
}
profile table /dev/null --test anova --groups 4 --delta 0.0625 --sizes 2:1001 --level 0.05
profile search /dev/null --test paired --difference 1 --sd 2 --power 0.8 --format json
for session in tests/sessions/ftest_generic_dialogue tests/sessions/corr_size_range; do
  profile "$(basename "$session")" "$PWD/$session.in"
done

functions_of() { sed -nE 's/^c?fn=\([0-9]+\) (.*)$/\1/p' "$@" | grep -v -e '^0x' -e '^(below main)' | sort -u; }
table=$(functions_of "$work/table.out")
others=$(functions_of "$work"/*.out)
symbols=$(nm "$quorvan" | awk '$2 ~ /^[tTwW]$/ {print $3}')
# The C library's string functions have a version per vector extension
# (__strlen_avx2, __strlen_evex, ...), of which a processor runs one.
versions='^(__[a-z0-9]+)_(avx|sse|evex)'
families=$(printf '%s\n' "$others" | sed -nE "s/$versions.*/\1/p" | sort -u | paste -sd'|')
# The table's own functions come first, then the AVX-512 and EVEX versions
# this processor runs (valgrind hides them) and the resolvers that choose
# them, then the other runs' functions, and last the versions for older
# processors.
{
  printf '%s\n' "$table" | grep -vE "$versions" || true
  printf '%s\n' "$symbols" | grep -E "^($families)_(avx512|evex)|^_ZN7quorvan.*avx512|_ifunc$|^_init$|^_fini$" || true
  printf '%s\n' "$others" | grep -vE "$versions" || true
  printf '%s\n' "$symbols" | grep -E "^($families)_(avx|sse)" || true
} | awk 'NF && !seen[$0]++' >"$out"
echo "wrote $(wc -l <"$out") functions to $out"
