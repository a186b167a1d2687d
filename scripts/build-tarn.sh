#!/usr/bin/env bash
# Installs what is missing and builds tarn (build/tools/tarn/tarn), for the
# scripts that run it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target tarn-cli
