#!/usr/bin/env bash
# Builds the libFuzzer targets with AddressSanitizer and UndefinedBehavior-
# Sanitizer, seeds their corpora and fuzzes each for a bounded time, one
# after another:
#   timecalc       the library's entry point with any arguments
#   dispatch_diff  the same inputs at every dispatch level the CPU has,
#                  result files and cells compared with the best level's
#   request_file   request files through the TOML and JSON readers and the
#                  checker
# On a CPU with AVX2 but no AVX-512, dispatch_diff runs a second time in a
# tree whose AVX-512 kernels are built with SIMDe's portable intrinsics
# (-DTARN_EMULATED_AVX512=ON), so that they are compared too.
# Fails on any finding (crash, sanitizer report, hang, leak, mismatch).
# Idempotent; needs no standard input.
#
#   TARN_FUZZ_SECONDS  fuzzing time of each target (default 25, 30 and 20 s:
#                      75 s in all, on one core; 85 s with the emulated tree,
#                      whose run and the other dispatch_diff run take 20 s each)
#   TARN_FUZZ_TARGETS  the targets to run, default all three
#   TARN_FUZZ_JOBS     parallel fuzzing processes per target, default 1
#   TARN_FUZZ_DIR      build tree, default build-fuzz (the emulated one gets
#                      -emulated after it)
#   TARN_FUZZ_EMULATED 1 or 0: run the emulated AVX-512 tree or not, whatever
#                      the CPU (default: only without AVX-512)
set -euo pipefail
cd "$(dirname "$0")/.."
source=$(pwd)
generator=(); if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi

targets="${TARN_FUZZ_TARGETS:-timecalc dispatch_diff request_file}"
jobs="${TARN_FUZZ_JOBS:-1}"
tree="$source/${TARN_FUZZ_DIR:-build-fuzz}"  # absolute: the targets work in a scratch directory

# The build's packages (SIMDe among them, for the emulated tree) and clang 14
# with its sanitizer and libFuzzer runtimes.
bash scripts/install-deps.sh clang-14 libclang-rt-14-dev

flags_of_cpu=$(grep -m1 '^flags' /proc/cpuinfo 2>/dev/null || true)
emulated="${TARN_FUZZ_EMULATED:-}"
if [ -z "$emulated" ]; then
  emulated=0
  if [[ " $flags_of_cpu " == *" avx2 "* && " $flags_of_cpu " != *" avx512f "* ]]; then emulated=1; fi
fi
[[ " $targets " == *" dispatch_diff "* ]] || emulated=0

# build_tree TREE TARGET... [-- CMAKE_OPTION...]
build_tree() {
  local dir="$1"; shift
  local wanted=() options=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do wanted+=("tarn_fuzz_$1"); shift; done
  [ $# -gt 0 ] && shift && options=("$@")
  cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 -DTARN_FUZZ=ON "-DTARN_SANITIZE=address;undefined" \
    -DTARN_BUILD_TESTS=OFF -DTARN_BUILD_BENCH=OFF "${options[@]}" >/dev/null
  cmake --build "$dir" -j"$(nproc 2>/dev/null || echo 2)" --target "${wanted[@]}" tarn-fuzz-seed-corpus
}
# shellcheck disable=SC2086
build_tree "$tree" $targets
if [ "$emulated" = 1 ]; then build_tree "$tree-emulated" dispatch_diff -- -DTARN_EMULATED_AVX512=ON; fi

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

# With the emulated tree, its two runs share the differential target's time.
default_seconds() {
  case "$1" in timecalc) echo 25 ;; dispatch_diff) if [ "$emulated" = 1 ]; then echo 20; else echo 30; fi ;; *) echo 20 ;; esac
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

# fuzz_target TREE TARGET NAME: fuzzes one target, its corpus and findings
# under NAME.
failed=0
fuzz_target() {
  local dir="$1" t="$2" name="$3"
  local seconds="${TARN_FUZZ_SECONDS:-$(default_seconds "$t")}"
  local corpus="$tree/corpus/$name" findings="$tree/findings/$name" log="$tree/fuzz-$name.log"
  rm -rf "$findings" && mkdir -p "$corpus" "$findings"
  local seed_dir
  seed_dir=$(seeds "$t")
  # libFuzzer's progress goes to a log; its final statistics, or on a
  # finding the end of the log, are shown.
  local status=0
  # shellcheck disable=SC2046
  "$dir/fuzz/tarn_fuzz_$t" "$corpus" "$seed_dir" "${parallel[@]}" $(dictionary "$t") \
    -max_total_time="$seconds" -timeout="$(hang_seconds "$t")" -report_slow_units="$(hang_seconds "$t")" \
    -rss_limit_mb=2048 -artifact_prefix="$findings/" -print_final_stats=1 </dev/null >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] || compgen -G "$findings/*" >/dev/null; then
    tail -n 60 "$log" >&2
    echo "fuzz $name: findings in $findings (exit $status; whole log in $log)" >&2
    failed=1
    return
  fi
  grep -E '^(stat::|#[0-9]+.*DONE)' "$log" || true
  echo "fuzz $name: no finding in ${seconds} s ($(find "$corpus" -type f | wc -l) inputs in the corpus)"
}
for t in $targets; do fuzz_target "$tree" "$t" "$t"; done
if [ "$emulated" = 1 ]; then fuzz_target "$tree-emulated" dispatch_diff dispatch_diff_emulated; fi
exit "$failed"
