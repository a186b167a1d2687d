#!/usr/bin/env bash
# tarn serve end to end: the API tests without a browser, then the browser
# test in Debian's headless chromium driven by chromedriver and
# python3-selenium (nothing downloads a browser). Screenshots go to a
# scratch folder (TARN_WEB_SHOTS to keep them, e.g. docs).
#
#   bash .ci/web.sh
#
# Installs chromium, chromium-driver and python3-selenium when missing (the
# Japanese font comes with scripts/install-deps.sh's list), builds tarn (target tarn-cli) unless TARN names one. Every
# server the tests start listens on 127.0.0.1 and is stopped by its process
# id; needs no standard input.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh chromium chromium-driver python3-selenium
if [ -z "${TARN:-}" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTARN_WERROR=ON >/dev/null
  cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target tarn-cli
  TARN=build/tools/tarn/tarn
fi
shots=${TARN_WEB_SHOTS:-$(mktemp -d)}
# Debian's python3 holds python3-selenium, whatever python3 comes first on PATH.
python=/usr/bin/python3
echo "web: API tests"
"$python" tests/web/api_test.py --tarn "$TARN" --examples examples
echo "web: browser test"
"$python" tests/web/browser_test.py --tarn "$TARN" --shots "$shots"
