# Sourced by the Windows checks. install_windows_tools: the 32- and 64-bit
# mingw-w64 cross compilers (posix threads), their binutils, Wine for both
# and the header-only libraries (and the page's chart library) the cross
# builds borrow from the host, cmark-gfm for the zip's doc pages, python3
# for them and for the check of tarn serve, installed with apt-get when any
# is missing.
install_windows_tools() {
  if command -v i686-w64-mingw32-g++-posix >/dev/null && command -v i686-w64-mingw32-objdump >/dev/null &&
     command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v x86_64-w64-mingw32-objdump >/dev/null &&
     command -v wine >/dev/null && dpkg -s wine32:i386 >/dev/null 2>&1 && dpkg -s wine64 >/dev/null 2>&1 &&
     [ -f /usr/include/toml++/toml.h ] && [ -f /usr/include/CLI/CLI.hpp ] && [ -f /usr/include/nlohmann/json.hpp ] &&
     [ -f /usr/include/xxhash.h ] && [ -f /usr/include/boost/beast.hpp ] &&
     [ -f /usr/share/javascript/chart.js/chart.min.js ] && command -v python3 >/dev/null && command -v cmark-gfm >/dev/null; then
    return 0
  fi
  echo "installing the mingw-w64 cross compilers and Wine"
  export DEBIAN_FRONTEND=noninteractive
  dpkg --add-architecture i386
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends \
    g++-mingw-w64-i686-posix binutils-mingw-w64-i686 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    cmake make nlohmann-json3-dev libtomlplusplus-dev libcli11-dev libxxhash-dev libboost1.74-dev libjs-chart.js \
    python3 cmark-gfm wine wine32:i386 wine64 >/dev/null
}
