#!/usr/bin/env bash
# tools/web/build_libs.sh: builds the C and C++ libraries the web build links (SDL2, FreeType, SDL2_ttf,
# Box2D, PhysicsFS, zstd, zlib, Clipper) for WebAssembly from Debian's own source packages, once, into
# a cache folder outside the checkout that every clone shares. Prints the cache's prefix folder.
# Emscripten's "ports" would download from the internet, which this project never needs.
#   QRV_WEB_CACHE  the cache folder (default ~/.cache/quorvel-web)
set -euo pipefail
# emcc breaks under another python3 earlier on PATH (a pyenv shim, say): Debian's own comes first.
export PATH="/usr/bin:$PATH"
export EM_PYTHON=/usr/bin/python3
# Its JavaScript optimizer (every optimized link) needs Debian's node modules.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# Source packages and the version of each (the cache key names them all).
packages=(libsdl2 freetype libsdl2-ttf box2d libphysfs libzstd zlib libpolyclipping)
versions=""
for p in "${packages[@]}"; do
  v=$(apt-cache showsrc "$p" 2>/dev/null | awk '/^Version:/ {print $2; exit}')
  [ -n "$v" ] || { echo "no source package $p: is a deb-src line set? (tools/setup.sh adds one)" >&2; exit 1; }
  versions+="$p=$v "
done
# The key: the sources' versions, the compiler and the recipe below (its text from "# Recipe" on).
key=$( { echo "$versions"; emcc --version 2>/dev/null | sed -n 1p; sed -n '/^# Recipe/,$p' "${BASH_SOURCE[0]}"; } | sha256sum | cut -c1-16)
cache="${QRV_WEB_CACHE:-$HOME/.cache/quorvel-web}"
prefix="$cache/libs-$key"
if [ -f "$prefix/.done" ]; then
  echo "$prefix"
  exit 0
fi
# One build at a time: a second clone waits for the first and then takes its result.
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [ -f "$prefix/.done" ]; then
  echo "$prefix"
  exit 0
fi
echo "Building the web build's libraries from Debian's sources into $prefix (once)" >&2
start=$(date +%s)
work="$cache/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"
cd "$work"
for pv in $versions; do
  apt-get source -qq --only-source "${pv%%=*}=${pv#*=}" >/dev/null 2>&1 || apt-get source -qq "${pv%%=*}=${pv#*=}" >&2
done
# Recipe: everything from here on decides what the libraries are.
jobs="${QRV_JOBS:-$(nproc)}"
flags="-O2 -ffp-contract=off"
# cmake_lib SOURCE_DIR [cmake options...]: configure, build and install one library into the prefix.
cmake_lib() {
  local src="$1"
  shift
  emcmake cmake -G Ninja -S "$src" -B "$src/_web" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" "$@" >"$src/_web.log" 2>&1 ||
    { tail -40 "$src/_web.log" >&2; return 1; }
  cmake --build "$src/_web" -j "$jobs" >>"$src/_web.log" 2>&1 && cmake --install "$src/_web" >>"$src/_web.log" 2>&1 ||
    { tail -40 "$src/_web.log" >&2; return 1; }
}
# zlib's own CMake file wants the Windows resources that Debian's source leaves out: compile it by hand.
(
  cd zlib-*/
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
    emcc $flags -DHAVE_UNISTD_H -c "$f.c" -o "$f.o"
  done
  mkdir -p "$prefix/lib" "$prefix/include"
  emar rcs "$prefix/lib/libz.a" ./*.o
  cp zlib.h zconf.h "$prefix/include/"
)
cmake_lib libzstd-*/build/cmake -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_TESTS=OFF \
  -DZSTD_MULTITHREAD_SUPPORT=OFF -DZSTD_LEGACY_SUPPORT=OFF
cmake_lib libsdl2-[0-9]*/ -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
# FreeType takes the zlib above: its own copy would clash with it at the link.
cmake_lib freetype-[0-9]*/ -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT="$prefix" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
  -DFT_DISABLE_BROTLI=ON
cmake_lib libsdl2-ttf-[0-9]*/ -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
cmake_lib box2d-*/ -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
cmake_lib libphysfs-*/ -DPHYSFS_BUILD_SHARED=OFF -DPHYSFS_BUILD_TEST=OFF -DPHYSFS_BUILD_DOCS=OFF
cmake_lib libpolyclipping-*/cpp -DBUILD_SHARED_LIBS=OFF
rm -rf "$work"
touch "$prefix/.done"
echo "web libraries built in $(( $(date +%s) - start )) s" >&2
echo "$prefix"
