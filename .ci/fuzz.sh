#!/usr/bin/env bash
# Builds the libFuzzer target with AddressSanitizer and UndefinedBehavior-
# Sanitizer, seeds its corpus from the conformance vectors and fuzzes timecalc
# for a bounded time. Fails on any finding (crash, sanitizer report, hang,
# leak). Idempotent; needs no standard input.
#
#   TARN_FUZZ_SECONDS  fuzzing time, default 60
#   TARN_FUZZ_JOBS     parallel fuzzing processes, default 1
#   TARN_FUZZ_DIR      build tree, default build-fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
generator=(); if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi

seconds="${TARN_FUZZ_SECONDS:-60}"
jobs="${TARN_FUZZ_JOBS:-1}"
tree="$(pwd)/${TARN_FUZZ_DIR:-build-fuzz}"  # absolute: the target works in a scratch directory

# clang 14 with its sanitizer and libFuzzer runtimes (Debian packages).
if ! command -v clang++-14 >/dev/null 2>&1 || ! dpkg -s libclang-rt-14-dev >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq </dev/null
  apt-get install -y -qq clang-14 libclang-rt-14-dev </dev/null >/dev/null
fi

cmake -S . -B "$tree" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DTARN_FUZZ=ON "-DTARN_SANITIZE=address;undefined" \
  -DTARN_BUILD_TESTS=OFF -DTARN_BUILD_BENCH=OFF >/dev/null
cmake --build "$tree" -j"$(nproc 2>/dev/null || echo 2)" --target tarn_fuzz_timecalc tarn-fuzz-seed-corpus

corpus="$tree/corpus"
rm -rf "$tree/seeds" "$tree/findings"
mkdir -p "$corpus" "$tree/findings"
"$tree/fuzz/tarn-fuzz-seed-corpus" tests/data/vectors.jsonl "$tree/seeds"

# -timeout: one input of a few seeds takes milliseconds, so 20 s is a hang.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
parallel=()
if [ "$jobs" -gt 1 ]; then parallel=(-fork="$jobs"); fi
# libFuzzer's progress goes to a log; its final statistics, or on a finding
# the end of the log, are shown.
log="$tree/fuzz.log"
status=0
"$tree/fuzz/tarn_fuzz_timecalc" "$corpus" "$tree/seeds" "${parallel[@]}" \
  -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -artifact_prefix="$tree/findings/" -print_final_stats=1 </dev/null >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || compgen -G "$tree/findings/*" >/dev/null; then
  tail -n 60 "$log" >&2
  echo "fuzz: findings in $tree/findings (exit $status; whole log in $log)" >&2
  exit 1
fi
grep '^stat::' "$log" || true
echo "fuzz: no finding in ${seconds} s"
