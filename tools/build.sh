#!/usr/bin/env bash
# tools/build.sh CONFIG: configures (once) and builds one configuration into build/CONFIG.
#   release  the game and its tests (default)
#   asan     the same under AddressSanitizer + UndefinedBehaviorSanitizer
#   fuzz     the libFuzzer targets, with clang
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
config="${1:-release}"
dir="$root/build/$config"
args=(-G Ninja -S "$root" -B "$dir")
case "$config" in
  release) args+=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan)    args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRV_SANITIZE=ON -DQRV_BENCH=OFF) ;;
  fuzz)    args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRV_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "unknown configuration: $config" >&2; exit 2 ;;
esac
if [ ! -f "$dir/build.ninja" ]; then
  cmake "${args[@]}" >/dev/null
fi
cmake --build "$dir" -j "$(nproc)"
