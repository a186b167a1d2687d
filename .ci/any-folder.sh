#!/usr/bin/env bash
# The tree cloned into a scratch folder named `tarn` (a name that also stands
# for folders inside the tree) configures and builds there: no path test in
# the build may match the folders the clone sits in.
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
git clone -q "$PWD" "$scratch/tarn"
cmake -S "$scratch/tarn" -B "$scratch/tarn/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$scratch/tarn/build" -j"$(nproc 2>/dev/null || echo 2)" --target tarn-cli tarn_tests >/dev/null
"$scratch/tarn/build/tools/tarn/tarn" example iv >/dev/null
echo "a clone in a folder named tarn configures and builds"
# The README's first command, in the clone: its build is one progress line
# (the build's output is in build/build-tarn.log), then the estimate, the
# search and the first lines of the result.
out=$(bash "$scratch/tarn/scripts/example.sh" --threads 2 2>&1 | tr '\r' '\n')
fault() { echo "any-folder: scripts/example.sh: $1"; printf '%s\n' "$out" | tail -n 30; exit 1; }
grep -q '^building tarn: done in ' <<<"$out" || fault "no line saying the build is done"
[ "$(grep -c '^\[' <<<"$out")" -eq 0 ] || fault "the build's own lines reached the screen"
grep -q '^tarn: done: 279,936,000 seeds' <<<"$out" || fault "the key search did not run to its end"
grep -q '^(the first 20 lines' <<<"$out" || fault "no table of the first lines"
echo "scripts/example.sh builds on one line and runs the key search"
