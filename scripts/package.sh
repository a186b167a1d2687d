#!/usr/bin/env bash
# Makes the packages: the Debian packages libtarn0, libtarn-dev and tarn in
# build/, and the Windows zip (tarn.exe, the 32-bit Tarn_dll.dll, examples,
# the docs as HTML pages) in build-win64/.
#
#   scripts/package.sh          (TARN_JOBS=N builds with N jobs, else one a core)
#
# Installs what is missing with apt-get first: the Linux build's packages
# (scripts/install-deps.sh, cmark-gfm for the docs' pages among them),
# dpkg-dev and file (the packages' dependencies), lintian (to check them),
# and the 32- and 64-bit mingw-w64 cross compilers with Wine for the
# Windows checks (.ci/windows-tools.sh). .ci/packages.sh runs this and then
# checks what it made.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${TARN_JOBS:-$(nproc 2>/dev/null || echo 2)}

bash scripts/install-deps.sh dpkg-dev file lintian
source .ci/windows-tools.sh
install_windows_tools

# The Debian packages install into /usr, so the build is configured for it.
echo "package: building build and the Debian packages"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build -j"$jobs" >/dev/null
rm -f build/*.deb
(cd build && cpack -G DEB >/dev/null)

echo "package: building build-win32 (the DLL), build-win64 and the zip"
# The toolchain is given to a new build folder only (an existing one keeps
# its own, and cmake would warn that it went unused).
toolchain() {
  [ -f "$1/CMakeCache.txt" ] || echo "--toolchain=$2"
}
cmake -S . -B build-win32 $(toolchain build-win32 cmake/mingw-i686.cmake) >/dev/null
cmake --build build-win32 -j"$jobs" --target tarn >/dev/null
cmake -S . -B build-win64 $(toolchain build-win64 cmake/mingw-x86_64.cmake) \
  -DTARN_WIN32_DLL="$root/build-win32/Tarn_dll.dll" >/dev/null
cmake --build build-win64 -j"$jobs" >/dev/null
rm -f build-win64/tarn-*-windows-x64.zip
(cd build-win64 && cpack -G ZIP >/dev/null)

ls -1 build/*.deb build-win64/tarn-*-windows-x64.zip | sed 's/^/package: made /'
