#!/usr/bin/env bash
# Installs what is missing, builds tarn and runs the typical search through
# it: the estimate first, then the search with its status line, then the
# result file as a table. Extra arguments go to `tarn search` (--threads 4).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-tarn.sh
tarn=build/tools/tarn/tarn
mkdir -p out
"$tarn" check examples/typical.toml
"$tarn" search examples/typical.toml --output out/result.txt "$@"
"$tarn" show out/result.txt
