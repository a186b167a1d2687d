#!/usr/bin/env bash
# Installs what is missing, builds the library and runs the example front end
# on the typical search, showing result.txt decoded to UTF-8.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs" --target tarn tarn-example
mkdir -p out
cd out
../build/tools/tarn-example ../build/libtarn.so "$@"
