#!/usr/bin/env bash
# The 32-bit Windows DLL: installs the cross compiler and Wine when missing,
# cross-builds build-win32, checks the export table and the imports, runs
# the conformance vectors under Wine, headless, at the DLL's own dispatch and
# at every TARN_CPU level, and times the tracked workloads through the DLL.
# Then tarn.exe, cross-built in build-win64, against the Linux tarn
# (.ci/windows-tarn.sh).
#
#   bash .ci/windows.sh [MODE...]
#
# With no MODE (and TARN_WIN32_MODES unset or empty) every vector runs; with
# modes (arguments, or TARN_WIN32_MODES="IvSearch IvPidSearch") only theirs.
# TARN_WIN32_SECONDS (default 0.3) is the time per workload and level.
# Exits non-zero on a failed build, a wrong export or import, any vector that
# fails at either level, or a workload run that gives no figure.
set -euo pipefail
cd "$(dirname "$0")/.."

modes=("$@")
if [ ${#modes[@]} -eq 0 ] && [ -n "${TARN_WIN32_MODES:-}" ]; then
  read -r -a modes <<<"$TARN_WIN32_MODES"
fi

step_start=$SECONDS
step() {
  echo "windows: $1 ($((SECONDS - step_start)) s so far)"
}

# --- tools ------------------------------------------------------------------
source .ci/windows-tools.sh
install_windows_tools

# --- build ------------------------------------------------------------------
step "building build-win32"
cmake -S . -B build-win32 --toolchain cmake/mingw-i686.cmake -DTARN_WERROR=ON >/dev/null
cmake --build build-win32 -j4 --target tarn tarn-conformance tarn-workloads >/dev/null

dll=build-win32/Tarn_dll.dll
runner=build-win32/tools/tarn-conformance.exe
workloads=build-win32/bench/workloads/tarn-workloads.exe
objdump=i686-w64-mingw32-objdump

# --- export table and imports -----------------------------------------------
step "checking exports and imports"
fail=0
exports=$("$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
          sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
if [ "$exports" != "_Add@8 _timecalc@220 " ]; then
  echo "windows: $dll exports '$exports', wanted exactly '_Add@8 _timecalc@220'"
  fail=1
fi
# Callee cleanup: timecalc pops its 55 slots (220 bytes), Add its two (8).
for entry in '_timecalc@220:0xdc' '_Add@8:0x8'; do
  name=${entry%%:*} bytes=${entry##*:}
  rets=$("$objdump" -d --no-show-raw-insn --disassemble="$name" "$dll" | grep -oE 'ret[lw]? +[^ ]*$|ret[lw]?$' | sort -u)
  if [ "$rets" != "ret    \$$bytes" ] && [ "$rets" != "ret \$$bytes" ]; then
    echo "windows: $name returns with '$rets', wanted 'ret \$$bytes'"
    fail=1
  fi
done
# Only system DLLs: no C++ runtime, libgcc or winpthread beside the program.
source .ci/windows-imports.sh
system_imports_only "$objdump" "$dll" "$runner" "$workloads" || fail=1
imports_as_documented "$objdump" "$dll" docs/windows.md || fail=1
[ "$fail" -eq 0 ]

# --- conformance vectors under Wine -----------------------------------------
step "running the conformance vectors under Wine"
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tarn-wine.XXXXXX")
export WINEPREFIX WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
wineserver -w

mode_args=()
for mode in "${modes[@]}"; do mode_args+=(--mode "$mode"); done
echo "windows: modes: ${modes[*]:-all}"
# The console of a Windows program ends lines with CR LF; the log gets LF.
wine "$runner" "$dll" tests/data/vectors.jsonl "${mode_args[@]}" | tr -d '\r'
# The same bytes at every level the dispatcher can be lowered to, the plain
# paths (portable) first. Wine passes TARN_CPU on to the program; a level
# beyond this CPU is limited to what it has.
for level in portable portable+sha avx2 avx2+sha avx512 avx512+sha; do
  step "running the conformance vectors under Wine at TARN_CPU=$level"
  TARN_CPU=$level wine "$runner" "$dll" tests/data/vectors.jsonl "${mode_args[@]}" | tr -d '\r'
done

# --- workloads through the DLL ------------------------------------------------
# Seeds per second at the DLL's own dispatch and at its portable level (the
# program runs itself again with TARN_CPU=portable through cmd.exe).
# result.txt goes to a directory in memory where there is one (drive Z:
# under Wine), so that the figures are less the disk's.
step "timing the workloads through the DLL under Wine"
dir_args=()
if [ -d /dev/shm ] && [ -w /dev/shm ]; then dir_args=(--dir /dev/shm); fi
wine "$workloads" "$dll" --seconds "${TARN_WIN32_SECONDS:-0.3}" "${dir_args[@]}" | tr -d '\r'
cleanup
trap - EXIT

step "tarn.exe"
bash .ci/windows-tarn.sh
step "done"
