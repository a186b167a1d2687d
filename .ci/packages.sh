#!/usr/bin/env bash
# The packages, made by cpack and tried as a user would:
#   - tarn_VERSION_amd64.deb from build/: installed with apt-get, then the
#     installed tarn checks a request read from stdin, runs an installed
#     example (the bytes of the build's tarn), the installed libtarn.so
#     passes conformance vectors through its soname, and the package is
#     removed again (purged, with nothing left behind);
#   - tarn-VERSION-windows-x64.zip from build-win64 (with the 32-bit DLL of
#     build-win32): its files, the DLL's exports, and tarn.exe run under
#     Wine from the unpacked folder as README-windows.txt says, tarn serve
#     answering its API (tests/windows/serve_check.py).
# Installs what is missing (dpkg-dev for the package's dependencies, cmark
# for the HTML pages, the Windows tools). Exits non-zero on the first fault.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source .ci/windows-tools.sh

step_start=$SECONDS
step() {
  echo "packages: $1 ($((SECONDS - step_start)) s so far)"
}
fault() {
  echo "packages: $1"
  exit 1
}

if ! command -v dpkg-shlibdeps >/dev/null || ! command -v cmark >/dev/null; then
  step "installing dpkg-dev and cmark"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends dpkg-dev cmark >/dev/null ||
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends dpkg-dev cmark >/dev/null; }
fi
install_windows_tools

work=$(mktemp -d "${TMPDIR:-/tmp}/tarn-packages.XXXXXX")
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tarn-wine-zip.XXXXXX")
export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then apt-get purge -y -qq tarn >/dev/null 2>&1 || true; fi
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work" "$WINEPREFIX"
}
trap cleanup EXIT

# --- the Debian package -------------------------------------------------------
step "building build and its Debian package"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j4 --target tarn tarn-cli tarn-conformance >/dev/null
rm -f build/tarn_*_amd64.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/tarn_*_amd64.deb)
dpkg-deb -I "$deb" | sed -n 's/^ \(Version\|Depends\): /packages: \1: /p'
package_installed() { dpkg-query -W -f='${Status}' tarn 2>/dev/null | grep -q "install ok installed"; }
if package_installed; then fault "a tarn package is installed already; remove it first"; fi

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$work/"
(cd "$work" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$(basename "$deb")" >/dev/null)
installed=1
[ "$(command -v tarn)" = /usr/bin/tarn ] || fault "tarn is not /usr/bin/tarn but '$(command -v tarn)'"
tarn --version
examples=/usr/share/doc/tarn/examples
[ -f /usr/include/tarn/tarn.h ] || fault "the header is not installed"
[ -f "$examples/typical.toml" ] || fault "the examples are not in $examples"
files=$(dpkg -L tarn)
library=$(grep -E '/libtarn\.so\.[0-9]+$' <<<"$files")
soname=$(objdump -p "$library" | sed -n 's/^ *SONAME *//p')
[ "$soname" = "$(basename "$library")" ] || fault "$library has the soname '$soname'"
grep -q '/man1/tarn\.1' <<<"$files" || fault "the package has no man page"
man -w tarn >/dev/null || fault "man does not find the installed page"
for completion in /usr/share/bash-completion/completions/tarn /usr/share/zsh/site-functions/_tarn; do
  grep -qx "$completion" <<<"$files" || fault "the package has no $completion"
done

cd "$work"
step "the installed tarn: a request from stdin, an example search"
tarn example iv | tarn check - >check.out 2>check.err || fault "tarn check - failed: $(cat check.err)"
grep -q '^seeds' check.out || fault "tarn check printed no estimate: $(cat check.out)"
tarn search "$examples/typical.toml" -o installed.txt -q
"$root/build/tools/tarn/tarn" search "$root/examples/typical.toml" -o built.txt -q
cmp installed.txt built.txt || fault "the installed tarn's result differs from the build's"
"$root/build/tools/tarn-conformance" "/usr/lib/$soname" "$root/tests/data/vectors.jsonl" --mode IvSearch | tail -1
[ "${PIPESTATUS[0]}" -eq 0 ] || fault "the installed library fails the vectors"
cd "$root"

step "apt-get purge tarn"
apt-get purge -y -qq tarn >/dev/null
installed=0
[ ! -e /usr/bin/tarn ] && [ ! -e "/usr/lib/$soname" ] && ! package_installed ||
  fault "apt-get purge left tarn or its library behind"

# --- the Windows zip ------------------------------------------------------------
step "building build-win32 (the DLL) and build-win64 with its zip"
cmake -S . -B build-win32 --toolchain cmake/mingw-i686.cmake >/dev/null
cmake --build build-win32 -j4 --target tarn >/dev/null
cmake -S . -B build-win64 --toolchain cmake/mingw-x86_64.cmake -DTARN_WIN32_DLL="$root/build-win32/Tarn_dll.dll" >/dev/null
cmake --build build-win64 -j4 --target tarn-cli tarn_html_docs send-console-stop >/dev/null
rm -f build-win64/tarn-*-windows-x64.zip
(cd build-win64 && cpack -G ZIP >/dev/null)
zip=$(ls "$root"/build-win64/tarn-*-windows-x64.zip)
(cd "$work" && cmake -E tar xf "$zip")
folder="$work/$(basename "$zip" .zip)"
for file in tarn.exe Tarn_dll.dll README-windows.txt examples/typical.toml docs/README.html docs/windows.html; do
  [ -f "$folder/$file" ] || fault "$(basename "$zip") has no $file"
done
# (Read whole before grep: a grep -q that stops early would fail the pipe.)
dll_header=$(i686-w64-mingw32-objdump -p "$folder/Tarn_dll.dll")
grep -q 'file format pei-i386' <<<"$dll_header" || fault "Tarn_dll.dll is not the 32-bit DLL"
grep -q '_timecalc@220' <<<"$dll_header" || fault "Tarn_dll.dll lost its exports"
grep -q $'\r$' "$folder/README-windows.txt" || fault "README-windows.txt has no CR LF line ends"
grep -q 'tarn serve --open' "$folder/README-windows.txt" || fault "README-windows.txt does not name tarn serve --open"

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
