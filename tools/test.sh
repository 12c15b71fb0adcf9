#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the release build, the same tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, short fuzz runs, and the web page played in headless
# Chromium. QRV_TEST_CONFIGS picks a subset ("release asan fuzz web" by default).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/setup.sh"
configs="${QRV_TEST_CONFIGS:-release asan fuzz web}"
status=0
for config in $configs; do
  echo "== $config"
  if [ "$config" = web ] && ! { [ -x /usr/bin/emcc ] && command -v chromium >/dev/null; }; then
    echo "no Emscripten or Chromium: the web page is not tested"
    continue
  fi
  bash "$root/tools/build.sh" "$config"
  if ! ctest --test-dir "$root/build/$config" -j "$(nproc)" --output-on-failure --timeout 600; then
    status=1
  fi
done
exit $status
