#!/usr/bin/env bash
# tools/build.sh CONFIG: configures (once) and builds one configuration into build/CONFIG.
#   release  the game and its tests (default)
#   asan     the same under AddressSanitizer + UndefinedBehaviorSanitizer
#   fuzz     the libFuzzer targets, with clang
#   web      the browser page (build/web/page/) with Emscripten; needs the release build's forged
#            content, which it builds first, and the WebAssembly libraries (tools/web/build_libs.sh)
# Further arguments go to cmake --build (for example --target engine_ui_tests).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
config="${1:-release}"
dir="$root/build/$config"
args=(-G Ninja -S "$root" -B "$dir")
case "$config" in
  release) args+=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan)    args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRV_SANITIZE=ON -DQRV_BENCH=OFF) ;;
  fuzz)    args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRV_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  web)
    # emcc breaks under another python3 earlier on PATH; its JavaScript optimizer needs Debian's
    # node modules.
    export PATH="/usr/bin:$PATH"
    export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
    # The release build gives the forged content, and the relay and the desktop game the page's
    # lobby test plays against.
    bash "$root/tools/build.sh" release --target forge_content zombie_atlas qrv_fonts relay test_e2e
    # The page's tests drive Chromium with playwright-core (npm), using the system's Chromium.
    if [ ! -d "$root/tools/web/node_modules/playwright-core" ]; then
      npm ci --prefix "$root/tools/web" --no-audit --no-fund >/dev/null
    fi
    prefix="$(bash "$root/tools/web/build_libs.sh")"
    args=(-G Ninja -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
      -DQRV_WEB_PREFIX="$prefix" -DQRV_WEB_CONTENT_SOURCE="$root/build/release/content") ;;
  *) echo "unknown configuration: $config" >&2; exit 2 ;;
esac
# Paths relative to the checkout, so every clone and worktree of the project shares one compiler
# cache (CI builds a fresh clone in another folder).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# Three configurations of sanitizer-sized objects outgrow ccache's default 5 GB.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-15G}"
if [ ! -f "$dir/build.ninja" ]; then
  cmake "${args[@]}" >/dev/null
elif [ "$config" = web ]; then
  # A new library cache (other sources or another emcc) moves the prefix.
  cmake "${args[@]}" >/dev/null
fi
# Sanitizer builds of the networking code take close to 2 GiB a compiler: keep the job count within memory.
jobs=$(nproc)
mem_kib=$(awk '/MemAvailable/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
per_job_kib=$((1024 * 1024))
[ "$config" = release ] || per_job_kib=$((2 * 1024 * 1024))
if [ "$mem_kib" -gt 0 ] && [ $((mem_kib / per_job_kib)) -lt "$jobs" ]; then jobs=$((mem_kib / per_job_kib)); fi
[ "$jobs" -ge 1 ] || jobs=1
# QRV_JOBS caps the job count when several builds share the machine.
if [ -n "${QRV_JOBS:-}" ] && [ "$QRV_JOBS" -lt "$jobs" ]; then jobs=$QRV_JOBS; fi
cmake --build "$dir" -j "$jobs" "${@:2}"
