#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the release build, the same tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, and short fuzz runs. QRV_TEST_CONFIGS picks a subset
# ("release asan fuzz" by default).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/setup.sh"
configs="${QRV_TEST_CONFIGS:-release asan fuzz}"
status=0
for config in $configs; do
  echo "== $config"
  bash "$root/tools/build.sh" "$config"
  if ! ctest --test-dir "$root/build/$config" -j "$(nproc)" --output-on-failure --timeout 600; then
    status=1
  fi
done
exit $status
