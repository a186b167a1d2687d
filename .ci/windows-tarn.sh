#!/usr/bin/env bash
# tarn.exe under Wine against the Linux tarn: cross-builds build-win64
# (64-bit mingw-w64), checks that tarn.exe imports only system DLLs, then,
# headless, in a scratch folder:
#   - every example: the request `tarn example` prints, the result file with
#     --threads 1 and --threads 8, `tarn show` and `tarn show --csv`, each
#     byte for byte the Linux tarn's;
#   - a request saved as Notepad and PowerShell save it (CRLF, byte order
#     mark, UTF-8 or UTF-16);
#   - a request and an output in folders and files with non-ASCII names,
#     and named by paths that start with / (never taken for options);
#   - a search stopped by Ctrl-C (and Ctrl-Break where Wine delivers it),
#     sent by tests/windows/send-console-stop.exe, then resumed;
#   - tarn merge of shards made by the other system, both ways;
#   - a merge into an output that a search is writing is refused;
#   - docs/windows.md lists the DLLs tarn.exe imports and the commands of
#     its --help;
#   - tarn serve: the token and Host refusals, a search submitted through
#     its API giving the Linux bytes, Ctrl-C ending it, and --open handing
#     the address to the browser (a stand-in xdg-open that records it).
# Run by .ci/windows.sh after the DLL; installs what is missing, and makes
# the Linux build in build/ when there is none. Exits non-zero on the
# first difference.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/windows-imports.sh
source .ci/windows-tools.sh
install_windows_tools

step_start=$SECONDS
step() {
  echo "windows-tarn: $1 ($((SECONDS - step_start)) s so far)"
}

# --- build ------------------------------------------------------------------
if [ ! -x build/tools/tarn/tarn ]; then
  step "building the Linux tarn in build"
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j4 --target tarn-cli >/dev/null
fi
step "building tarn.exe in build-win64"
cmake -S . -B build-win64 --toolchain cmake/mingw-x86_64.cmake -DTARN_WERROR=ON >/dev/null
cmake --build build-win64 -j4 --target tarn-cli send-console-stop >/dev/null
repo=$PWD
linux=$PWD/build/tools/tarn/tarn
exe=$PWD/build-win64/tools/tarn/tarn.exe
stopper=$PWD/build-win64/tests/windows/send-console-stop.exe
system_imports_only x86_64-w64-mingw32-objdump "$exe" "$stopper"
imports_as_documented x86_64-w64-mingw32-objdump "$exe" docs/windows.md

# --- Wine ---------------------------------------------------------------------
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tarn-wine64.XXXXXX")
work=$(mktemp -d "${TMPDIR:-/tmp}/tarn-windows.XXXXXX")
# UTF-8 arguments reach the program as the wide characters they spell.
export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX" "$work"
}
trap cleanup EXIT
step "starting a 64-bit Wine prefix"
wineboot -i >/dev/null 2>&1
wineserver -w
cd "$work"

win() { wine "$exe" "$@"; }
same() {
  if ! cmp -s "$1" "$2"; then
    echo "windows-tarn: $3: $1 and $2 differ"
    cmp "$1" "$2" || true
    exit 1
  fi
}
status_of() {
  local status=0
  "$@" || status=$?
  echo "$status"
}

# --- the commands docs/windows.md lists -----------------------------------------
step "the commands of tarn.exe --help against docs/windows.md"
commands=$(win --help | tr -d '\r' | sed -n '/^Subcommands:/,/^$/s/^  \([a-z-]*\) .*/\1/p' | sort)
listed=$(documented_list "$repo/docs/windows.md" "commands of tarn.exe")
if [ "$commands" != "$listed" ]; then
  echo "windows-tarn: tarn.exe --help lists $(echo $commands), docs/windows.md $(echo $listed)"
  exit 1
fi

# --- every example ----------------------------------------------------------
examples=$("$linux" example | sed 's/^examples: //; s/,/ /g')
step "every example ($examples), --threads 1 and 8"
for ex in $examples; do
  "$linux" example "$ex" >"$ex.toml"
  win example "$ex" >"$ex.exe.toml"
  same "$ex.toml" "$ex.exe.toml" "tarn example $ex"
  "$linux" search "$ex.toml" -o "$ex.linux.txt" -q
  for threads in 1 8; do
    win search "$ex.toml" -o "$ex.exe-$threads.txt" -q --threads "$threads"
    same "$ex.linux.txt" "$ex.exe-$threads.txt" "tarn search $ex.toml --threads $threads"
  done
  "$linux" show "$ex.linux.txt" >"$ex.linux.table"
  win show "$ex.exe-8.txt" >"$ex.exe.table"
  same "$ex.linux.table" "$ex.exe.table" "tarn show, $ex"
  "$linux" show --csv "$ex.linux.txt" >"$ex.linux.csv"
  win show --csv "$ex.exe-8.txt" >"$ex.exe.csv"
  same "$ex.linux.csv" "$ex.exe.csv" "tarn show --csv, $ex"
done

# --- a request as Notepad saves it ------------------------------------------
step "requests as Notepad and PowerShell save them (CRLF, byte order mark, UTF-8 or UTF-16)"
{ printf '\xef\xbb\xbf'; sed 's/$/\r/' typical.toml; } >notepad.toml
{ printf '\xff\xfe'; sed 's/$/\r/' typical.toml | iconv -f UTF-8 -t UTF-16LE; } >powershell.toml
for saved in notepad powershell; do
  win check "$saved.toml" >/dev/null
  win search "$saved.toml" -o "$saved.txt" -q
  same typical.linux.txt "$saved.txt" "the request as $saved saves it"
done
# And through a pipe, as standard input (read in binary).
win search - -o piped.txt -q <notepad.toml
same typical.linux.txt piped.txt "a CRLF request on standard input"

# --- non-ASCII names ----------------------------------------------------------
step "non-ASCII folder, request and output names"
folder="données-検索"
mkdir "$folder"
cp typical.toml "$folder/リクエスト.toml"
win search "$folder/リクエスト.toml" -o "$folder/結果 é.txt" -q --format csv
same typical.linux.txt "$folder/結果 é.txt" "an output with a non-ASCII name"
[ -f "$folder/結果 é.txt.journal" ] && [ -f "$folder/結果 é.csv" ] ||
  { echo "windows-tarn: no journal or CSV beside the non-ASCII output: $(ls "$folder")"; exit 1; }
win show "$folder/結果 é.txt" >named.table
same typical.linux.table named.table "tarn show of a non-ASCII path"

# --- a word that starts with / is a path, never a Windows-style option --------
step "paths that start with /"
win check "$work/typical.toml" >/dev/null
win search "$work/typical.toml" -o "$work/slash.txt" -q
same typical.linux.txt slash.txt "tarn search of a / path"
win show "$work/slash.txt" >slash.table
same typical.linux.table slash.table "tarn show of a / path"

# --- stopped by a console event, then resumed --------------------------------
# Sixty days of the typical shape: long enough to be stopped partway.
sed -e 's/^from = 2013-01-02 .*/from = 2013-01-02\nto = 2013-03-02/' -e 's/^hours = 15 .*/hours = [0, 23]/' \
    -e 's/^range = \[0xC79, 0xC7B\].*/range = [0xC70, 0xC7F]/' -e 's/^A = 31/A = 31\nB = 31/' typical.toml >long.toml
"$linux" search long.toml -o long.linux.txt -q
full=$(stat -c %s long.linux.txt)
for event in c break; do
  step "a search stopped by the console event $event, then resumed"
  rm -f "long.$event.txt" "long.$event.txt.journal"
  status=$(status_of wine "$stopper" "$event" "long.$event.txt" 100000 "$exe" search long.toml -o "long.$event.txt" \
           --threads 4 -q)
  if [ "$event" = break ] && [ "$status" -eq 3 ]; then
    echo "windows-tarn: this Wine does not deliver CTRL_BREAK_EVENT; its check is left out"
    continue
  fi
  expected=$([ "$event" = c ] && echo 130 || echo 149)
  if [ "$status" -ne "$expected" ]; then
    echo "windows-tarn: the search stopped by $event exited $status, not $expected"
    exit 1
  fi
  stopped=$(stat -c %s "long.$event.txt")
  if [ "$stopped" -ge "$full" ]; then
    echo "windows-tarn: the search stopped by $event ran to its end ($stopped bytes)"
    exit 1
  fi
  win search long.toml -o "long.$event.txt" --resume -q
  same long.linux.txt "long.$event.txt" "stopped by $event after $stopped of $full bytes, then resumed"
done

# --- shards of the other system ---------------------------------------------
step "tarn merge of shards made by the other system"
for k in 1 2 3; do
  "$linux" search typical.toml --shard "$k/3" -o "linux-shard-$k.txt" -q
  win search typical.toml --shard "$k/3" -o "exe-shard-$k.txt" -q
done
win merge merged-by-exe.txt linux-shard-3.txt linux-shard-1.txt linux-shard-2.txt
same typical.linux.txt merged-by-exe.txt "tarn.exe merge of Linux shards"
# Once more over the merged file and its journal: the rename replaces them.
win merge merged-by-exe.txt exe-shard-1.txt exe-shard-2.txt exe-shard-3.txt
same typical.linux.txt merged-by-exe.txt "tarn.exe merge over an existing output"
"$linux" merge merged-by-linux.txt exe-shard-2.txt exe-shard-3.txt exe-shard-1.txt
same typical.linux.txt merged-by-linux.txt "Linux tarn merge of tarn.exe shards"

# --- the output lock ----------------------------------------------------------
# (A second search is refused before the lock, for the unfinished journal
# of the first; a merge into the file meets the lock.)
step "a merge into an output a search is writing"
wine "$exe" search long.toml -o locked.txt -q --threads 2 &
first=$!
while [ ! -s locked.txt.journal ] && kill -0 "$first" 2>/dev/null; do sleep 0.05; done
second=$(status_of win merge locked.txt exe-shard-1.txt exe-shard-2.txt exe-shard-3.txt 2>second.err)
if kill -0 "$first" 2>/dev/null; then
  if [ "$second" -ne 1 ] || ! grep -q "in use by another search" second.err; then
    echo "windows-tarn: a merge into an output in use exited $second: $(cat second.err)"
    exit 1
  fi
else
  echo "windows-tarn: the search ended before the merge began; the lock is left unchecked"
fi
wait "$first"
same long.linux.txt locked.txt "the search that held the lock"

# --- tarn serve -----------------------------------------------------------------
# On a free loopback port, in a data folder of the scratch folder; ended by
# Ctrl-C from the stopper (tests/windows/serve_check.py).
step "tarn serve: its API, a search through it, Ctrl-C, --open"
python3 "$repo/tests/windows/serve_check.py" --exe "$exe" --stopper "$stopper" --tarn "$linux" \
  --examples "$repo/examples" --scratch "$work"

step "done"
