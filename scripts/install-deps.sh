#!/usr/bin/env bash
# Installs the Debian packages the Linux build, tests and benchmarks need.
# Does nothing when they are all present. Extra package names may be given.
set -euo pipefail

packages=(cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libtomlplusplus-dev libsimde-dev libcli11-dev libxxhash-dev pkg-config zsh libboost1.74-dev libjs-chart.js python3 strace "$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "installing: ${missing[*]}"
# Another package manager run (an unattended upgrade, a second build) holds
# the dpkg lock for a while: wait for it rather than fail.
wait_lock=(-o DPkg::Lock::Timeout=600)
$sudo apt-get "${wait_lock[@]}" update -qq </dev/null
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/dev/null
