#!/usr/bin/env bash
# Installs what is missing, builds tarn and runs a first search through it:
# the key search of examples/key-search.toml (two days with every
# combination of held keys, a few seconds on two cores), its estimate first,
# then the search with its status line, then the first lines of the result
# as a table. Extra arguments go to `tarn search` (--threads 4).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-tarn.sh
tarn=build/tools/tarn/tarn
mkdir -p out
"$tarn" check examples/key-search.toml
"$tarn" search examples/key-search.toml --output out/result.txt "$@"
"$tarn" show out/result.txt --limit 20
echo "(the first 20 lines; all of them: $tarn show out/result.txt)"
