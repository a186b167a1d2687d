#!/usr/bin/env bash
# The packages, made by scripts/package.sh and tried as a user would:
#   - the Debian packages libtarn0, libtarn-dev and tarn (build/): lintian
#     --pedantic finds no error or warning; installed with apt-get, tarn
#     checks a request read from stdin and runs an installed example (the
#     bytes of the build's tarn), man finds its page, bash (through
#     bash-completion, which tarn recommends) and zsh find its completions,
#     the doc pages' links and images resolve, a C program built with
#     `pkg-config --cflags --libs tarn` calls the library, and the library
#     passes conformance vectors through its soname; `apt-get remove` then
#     leaves no file and no package in state rc behind;
#   - tarn-VERSION-windows-x64.zip (build-win64): README-windows.txt names
#     only files of the zip, the doc pages resolve, Tarn_dll.dll is the
#     stripped 32-bit DLL with its two exports, and tarn.exe runs under Wine
#     from the unpacked folder as README-windows.txt says, tarn serve
#     answering its API (tests/windows/serve_check.py).
# Exits non-zero on the first fault.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
packages=(libtarn0 libtarn-dev tarn)

step_start=$SECONDS
step() {
  echo "packages: $1 ($((SECONDS - step_start)) s so far)"
}
fault() {
  echo "packages: $1"
  exit 1
}

step "scripts/package.sh"
bash scripts/package.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/tarn-packages.XXXXXX")
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tarn-wine-zip.XXXXXX")
export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then apt-get purge -y -qq "${packages[@]}" >/dev/null 2>&1 || true; fi
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work" "$WINEPREFIX"
}
trap cleanup EXIT

# --- the Debian packages --------------------------------------------------------
debs=()
for package in "${packages[@]}"; do
  debs+=("$(ls build/"$package"_*.deb)")
done
step "lintian --pedantic --info ${debs[*]##*/}"
lintian_status=0
tags=$(lintian --pedantic --info --fail-on error,warning "${debs[@]}" 2>&1) || lintian_status=$?
grep -v 'root privileges' <<<"$tags" || true
[ "$lintian_status" -eq 0 ] || fault "lintian found errors or warnings (above)"
for deb in "${debs[@]}"; do
  dpkg-deb -f "$deb" Package Version Depends | sed 's/^/packages:   /'
done
for package in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    fault "$package is installed already; remove it first"
  fi
done

step "apt-get install ${debs[*]##*/}"
cp "${debs[@]}" "$work/"
(cd "$work" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${debs[@]/#build\//./}" >/dev/null)
installed=1
[ "$(command -v tarn)" = /usr/bin/tarn ] || fault "tarn is not /usr/bin/tarn but '$(command -v tarn)'"
tarn --version
docs=/usr/share/doc/tarn
examples=$docs/examples
library=$(dpkg -L libtarn0 | grep -E '/libtarn\.so\.[0-9]+$')
soname=$(objdump -p "$library" | sed -n 's/^ *SONAME *//p')
[ "$soname" = "$(basename "$library")" ] || fault "$library has the soname '$soname'"
[ -f "$examples/typical.toml" ] || fault "the examples are not in $examples"
man -w tarn >/dev/null || fault "man does not find the installed page"
# (The loader returns 124, "try again", once it has loaded a completion.)
bash -c 'source /usr/share/bash-completion/bash_completion; _completion_loader tarn; complete -p tarn' |
  grep -q -- '-F _tarn tarn' || fault "bash does not load the completion of tarn"
[ "$(zsh -fc "autoload -Uz compinit && compinit -u -d $work/zcompdump && print -r -- \$_comps[tarn]")" = _tarn ] ||
  fault "zsh does not find the completion of tarn"
python3 tests/packaging/doc_pages_check.py "$docs/html" || fault "the pages in $docs/html have faults"

cd "$work"
step "the installed tarn and library: a request from stdin, an example search, a C program, the vectors"
tarn example iv | tarn check - >check.out 2>check.err || fault "tarn check - failed: $(cat check.err)"
grep -q '^seeds' check.out || fault "tarn check printed no estimate: $(cat check.out)"
tarn search "$examples/typical.toml" -o installed.txt -q
"$root/build/tools/tarn/tarn" search "$root/examples/typical.toml" -o built.txt -q
cmp installed.txt built.txt || fault "the installed tarn's result differs from the build's"
cat >add.c <<'EOF'
#include <stdio.h>
#include <tarn/tarn.h>
int main(void) {
    printf("%d\n", (int)Add(2, 3));
    return 0;
}
EOF
# shellcheck disable=SC2046
cc -Wall -Werror add.c -o add $(pkg-config --cflags --libs tarn) || fault "a C program does not build with pkg-config tarn"
[ "$(./add)" = 5 ] && [ "$(od -An -c result.txt | tr -d ' ')" = '5\r\n' ] || fault "the C program's Add(2, 3) failed"
"$root/build/tools/tarn-conformance" "$library" "$root/tests/data/vectors.jsonl" --mode IvSearch | tail -1
[ "${PIPESTATUS[0]}" -eq 0 ] || fault "the installed library fails the vectors"
cd "$root"

step "apt-get remove ${packages[*]}"
apt-get remove -y -qq "${packages[@]}" >/dev/null
installed=0
for package in "${packages[@]}"; do
  state=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  case "$state" in "" | un*) ;; *) fault "$package is in state '$state' after apt-get remove" ;; esac
done
[ ! -e /usr/bin/tarn ] && [ ! -e "$library" ] && [ ! -e "$docs" ] || fault "apt-get remove left files behind"

# --- the Windows zip ------------------------------------------------------------
zip=$(ls "$root"/build-win64/tarn-*-windows-x64.zip)
step "$(basename "$zip")"
(cd "$work" && cmake -E tar xf "$zip")
folder="$work/$(basename "$zip" .zip)"
python3 tests/packaging/folder_names_check.py "$folder/README-windows.txt" "$folder" ||
  fault "README-windows.txt names files the zip does not have"
grep -q $'\r$' "$folder/README-windows.txt" || fault "README-windows.txt has no CR LF line ends"
python3 tests/packaging/doc_pages_check.py "$folder/docs" || fault "the zip's docs have faults"
# (Read whole before grep: a grep -q that stops early would fail the pipe.)
dll_header=$(i686-w64-mingw32-objdump -h -p "$folder/Tarn_dll.dll")
grep -q 'file format pei-i386' <<<"$dll_header" || fault "Tarn_dll.dll is not the 32-bit DLL"
grep -q '_timecalc@220' <<<"$dll_header" || fault "Tarn_dll.dll lost its exports"
for binary in Tarn_dll.dll tarn.exe; do
  sections=$(x86_64-w64-mingw32-objdump -h "$folder/$binary")
  if grep -qE '\.debug_|\.stab' <<<"$sections"; then fault "$binary has debug sections"; fi
done

step "the first commands of README-windows.txt under Wine"
wineboot -i >/dev/null 2>&1
wineserver -w
cd "$folder"
wine tarn.exe example typical >typical.toml
wine tarn.exe search typical.toml -q
cmp result.txt "$work/built.txt" || fault "tarn.exe from the zip gives other bytes"
wine tarn.exe show result.txt >/dev/null
mkdir serve-check
python3 "$root/tests/windows/serve_check.py" --exe "$folder/tarn.exe" \
  --stopper "$root/build-win64/tests/windows/send-console-stop.exe" --tarn "$root/build/tools/tarn/tarn" \
  --examples "$root/examples" --scratch "$folder/serve-check" || fault "tarn.exe serve from the zip fails its check"
cd "$root"
step "done"
