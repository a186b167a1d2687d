#!/usr/bin/env bash
# Kill points: tarn search (with and without --format csv), its resume, the
# CSV of a finished search and tarn merge, each killed by SIGKILL at calls of
# every file system call it makes (strace's fault injection), then resumed
# or run again and compared byte for byte with an uninterrupted run; and the
# journal's last record cut by every length (tests/crash/crash_points.py).
# About 80 s on two cores (taskset -c 0,1), a minute on more.
#
#   bash .ci/crash.sh
#
# Installs strace when missing and builds tarn (target tarn-cli) unless TARN
# names a tarn program to use. Needs ptrace (root in CI, or
# kernel.yama.ptrace_scope 0 or 1: tarn runs as strace's child).
#
#   TARN              tarn program to test (default: build/tools/tarn/tarn, built here)
#   TARN_CRASH_JOBS   cases run at a time (default 2)
#   TARN_CRASH_POINTS calls killed at in a row of many calls (default 8)
set -euo pipefail
cd "$(dirname "$0")/.."

command -v strace >/dev/null || bash scripts/install-deps.sh strace
if [ -n "${TARN:-}" ]; then
  tarn=$(command -v "$TARN") || { echo "crash: TARN=$TARN is not a program" >&2; exit 1; }
else
  [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j4 --target tarn-cli >/dev/null
  tarn=build/tools/tarn/tarn
fi
python3 tests/crash/crash_points.py --tarn "$tarn"
