#!/usr/bin/env bash
# Installs what is missing and builds tarn (build/tools/tarn/tarn), for the
# scripts that run it. Prints one progress line (redrawn in place on a
# terminal); the build's own output goes to build/build-tarn.log, which is
# shown in part and named when the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
mkdir -p build
log=build/build-tarn.log
: >"$log"
# Ninja when there is one and the folder is not set up for another generator.
generator=()
if command -v ninja >/dev/null 2>&1 && [ ! -f build/CMakeCache.txt ]; then generator=(-G Ninja); fi

# Each line of the build into the log; its step counter ("[12/80]" of Ninja,
# "[ 15%]" of make) onto the one progress line.
progress() {
  local step=""
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if [ -t 1 ] && [[ $line =~ ^\[([\ 0-9]+(/[0-9]+|%))\] ]]; then
      step=${BASH_REMATCH[1]}
      printf '\rbuilding tarn: %s ' "${step# }"
    fi
  done
}

start=$SECONDS
printf 'building tarn (log: %s) ' "$log"
# (pipefail: the build's status, not the filter's.)
if { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${generator[@]}" &&
     cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target tarn-cli; } 2>&1 | progress; then
  printf '\r%-70s\n' "building tarn: done in $((SECONDS - start)) s (log: $log)"
else
  printf '\r%-70s\n' "building tarn: failed; the end of $log:"
  tail -n 40 "$log"
  echo "the whole build log: $log"
  exit 1
fi
