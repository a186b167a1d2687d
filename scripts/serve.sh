#!/usr/bin/env bash
# Installs what is missing, builds tarn and starts `tarn serve`: open the
# address it prints (it carries the access token of this start). Jobs live
# in ./tarn-data; Ctrl-C ends the server, and a running search stays
# resumable. Extra arguments go to tarn serve (--port 8500, --open, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-tarn.sh
exec build/tools/tarn/tarn serve "$@"
