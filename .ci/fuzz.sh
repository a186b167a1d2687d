#!/usr/bin/env bash
# Builds the libFuzzer targets with AddressSanitizer and UndefinedBehavior-
# Sanitizer, seeds their corpora and fuzzes each for a bounded time, one
# after another:
#   timecalc       the library's entry point with any arguments
#   dispatch_diff  the same inputs at every dispatch level the CPU has,
#                  result files and cells compared with the best level's
#   request_file   request files through the TOML and JSON readers and the
#                  checker
# Fails on any finding (crash, sanitizer report, hang, leak, mismatch).
# Idempotent; needs no standard input.
#
#   TARN_FUZZ_SECONDS  fuzzing time of each target (default 25, 30 and 20 s:
#                      75 s in all, on one core)
#   TARN_FUZZ_TARGETS  the targets to run, default all three
#   TARN_FUZZ_JOBS     parallel fuzzing processes per target, default 1
#   TARN_FUZZ_DIR      build tree, default build-fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
source=$(pwd)
generator=(); if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi

targets="${TARN_FUZZ_TARGETS:-timecalc dispatch_diff request_file}"
jobs="${TARN_FUZZ_JOBS:-1}"
tree="$source/${TARN_FUZZ_DIR:-build-fuzz}"  # absolute: the targets work in a scratch directory

# clang 14 with its sanitizer and libFuzzer runtimes (Debian packages).
if ! command -v clang++-14 >/dev/null 2>&1 || ! dpkg -s libclang-rt-14-dev >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq </dev/null
  apt-get install -y -qq clang-14 libclang-rt-14-dev </dev/null >/dev/null
fi

cmake -S . -B "$tree" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DTARN_FUZZ=ON "-DTARN_SANITIZE=address;undefined" \
  -DTARN_BUILD_TESTS=OFF -DTARN_BUILD_BENCH=OFF >/dev/null
build=()
for t in $targets; do build+=("tarn_fuzz_$t"); done
cmake --build "$tree" -j"$(nproc 2>/dev/null || echo 2)" --target "${build[@]}" tarn-fuzz-seed-corpus

# Seeds: the conformance vectors as fuzz inputs and as JSON requests, the
# regression inputs, the example and test requests.
seeds() {
  local dir="$tree/seeds/$1"
  rm -rf "$dir" && mkdir -p "$dir"
  case "$1" in
    timecalc)
      "$tree/fuzz/tarn-fuzz-seed-corpus" tests/data/vectors.jsonl "$dir" >/dev/null
      cp fuzz/regressions/timecalc/* "$dir/" ;;
    dispatch_diff)
      # Not the regression inputs: at six levels under the sanitizers the
      # largest takes 20 s; ctest runs them at every level.
      "$tree/fuzz/tarn-fuzz-seed-corpus" tests/data/vectors.jsonl "$dir" >/dev/null ;;
    request_file)
      "$tree/fuzz/tarn-fuzz-seed-corpus" --requests tests/data/vectors.jsonl "$dir" >/dev/null
      cp examples/*.toml tests/tarn/requests/*.json fuzz/regressions/request_file/* "$dir/" ;;
  esac
  echo "$dir"
}

default_seconds() {
  case "$1" in timecalc) echo 25 ;; dispatch_diff) echo 30 ;; *) echo 20 ;; esac
}
# -timeout: one call of a few seeds takes milliseconds and the harness stops
# a call after 3 s, so this is a hang. The differential target makes one
# call a dispatch level.
hang_seconds() {
  case "$1" in dispatch_diff) echo 60 ;; *) echo 20 ;; esac
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
parallel=()
if [ "$jobs" -gt 1 ]; then parallel=(-fork="$jobs"); fi
dictionary() { if [ -f "fuzz/$1.dict" ]; then echo "-dict=$source/fuzz/$1.dict"; fi; }

failed=0
for t in $targets; do
  seconds="${TARN_FUZZ_SECONDS:-$(default_seconds "$t")}"
  corpus="$tree/corpus/$t" findings="$tree/findings/$t" log="$tree/fuzz-$t.log"
  rm -rf "$findings" && mkdir -p "$corpus" "$findings"
  seed_dir=$(seeds "$t")
  # libFuzzer's progress goes to a log; its final statistics, or on a
  # finding the end of the log, are shown.
  status=0
  "$tree/fuzz/tarn_fuzz_$t" "$corpus" "$seed_dir" "${parallel[@]}" $(dictionary "$t") \
    -max_total_time="$seconds" -timeout="$(hang_seconds "$t")" -report_slow_units="$(hang_seconds "$t")" \
    -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" -print_final_stats=1 </dev/null >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] || compgen -G "$findings/*" >/dev/null; then
    tail -n 60 "$log" >&2
    echo "fuzz $t: findings in $findings (exit $status; whole log in $log)" >&2
    failed=1
    continue
  fi
  grep -E '^(stat::|#[0-9]+.*DONE)' "$log" || true
  echo "fuzz $t: no finding in ${seconds} s ($(ls "$corpus" | wc -l) inputs in the corpus)"
done
exit "$failed"
