#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the release build and short fuzz runs.
# QRV_TEST_CONFIGS picks the configurations ("release fuzz" by default; add "asan" for the
# AddressSanitizer + UndefinedBehaviorSanitizer build of the same tests).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/setup.sh"
configs="${QRV_TEST_CONFIGS:-release fuzz}"
status=0
for config in $configs; do
  echo "== $config"
  bash "$root/tools/build.sh" "$config"
  if ! ctest --test-dir "$root/build/$config" -j "$(nproc)" --output-on-failure --timeout 600; then
    status=1
  fi
done
exit $status
