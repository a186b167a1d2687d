#!/usr/bin/env bash
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan), then the concurrency tests (watcher threads, stops in the
# middle of a search, tarn's thread pool, its line blocks and its signals) under
# ThreadSanitizer (build-tsan). Idempotent; needs no standard input. The
# stream readers' bounds checks are on in both trees.
#
#   TARN_TSAN_TESTS    ctest regex of the concurrency tests
#   TARN_TSAN_EXCLUDE  ctest regex of those left out: ThreadSanitizer holds
#                      asynchronous signals back until the thread reaches a
#                      point of its own, so two stop signals sent at once need
#                      not reach the handler as two (seen on a 2-core machine);
#                      the second-stop test runs in the other two builds
set -euo pipefail
cd "$(dirname "$0")/.."
generator=(); if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi

tsan_tests="${TARN_TSAN_TESTS:-^(Concurrency|CellProtocol|Cells|Stop|FrontEnd|e2e|Modes/EveryMode|Signals|UnitPipelineProperty|SearchJob|Pipeline|Estimate)}"
tsan_exclude="${TARN_TSAN_EXCLUDE:-^Signals\.ASecondStopEndsAtOnce}"
jobs=$(nproc 2>/dev/null || echo 2)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:${TSAN_OPTIONS:-}"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: whole suite"
cmake -S . -B build-asan "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DTARN_SANITIZE=address;undefined" \
  -DTARN_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ctest --output-on-failure -j"$jobs")

echo "== ThreadSanitizer: concurrency tests"
cmake -S . -B build-tsan "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN_SANITIZE=thread \
  -DTARN_BUILD_BENCH=OFF >/dev/null
# Only the test executables; the tools are not needed for these tests.
# (Ninja lists "name: phony", Makefiles "... name".)
targets=$(cmake --build build-tsan --target help | sed -n 's/^\(\.\.\. \)\{0,1\}\(tarn_[a-z_]*tests\|tarn_e2e[a-z_]*\)\(: .*\)\{0,1\}$/\2/p' | sort -u)
cmake --build build-tsan -j"$jobs" --target tarn $targets
(cd build-tsan && ctest --output-on-failure -j"$jobs" -R "$tsan_tests" -E "$tsan_exclude" --no-tests=error)
