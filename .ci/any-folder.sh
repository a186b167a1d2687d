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
