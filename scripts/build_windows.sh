#!/usr/bin/env bash
# Cross-builds Tavrin for 64-bit Windows with MinGW-w64 on Debian 12.
# Builds a static wxWidgets for MSW once (from Debian's own wxwidgets3.2 source) into a cache
# folder outside the build folder, then Tavrin, its unit tests and the fuzzer into build-windows/,
# and a zip with html/ beside the program (tavrin-VERSION-windows-x86_64.zip).
# Usage: scripts/build_windows.sh [wx]     (wx: only make sure the cached wxMSW is built)
# The cache folder is $TAVRIN_WXMSW_CACHE, else $XDG_CACHE_HOME/tavrin-wxmsw, else ~/.cache/tavrin-wxmsw.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_WINDOWS:-$here/build-windows}"
cache="${TAVRIN_WXMSW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavrin-wxmsw}"
jobs="${JOBS:-2}"
host=x86_64-w64-mingw32
wx_prefix="$cache/install"

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

install_packages() {
    local packages=(mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64
                    googletest cmake zip dpkg-dev)
    local missing=()
    for p in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        $sudo apt-get update -qq
        $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

# The source packages come from the same archive and suite as the binary ones: a deb-src twin of
# the system's Debian sources entry.
enable_sources() {
    local list=/etc/apt/sources.list.d/tavrin-src.sources
    if [ -f "$list" ]; then return; fi
    local system=/etc/apt/sources.list.d/debian.sources
    if [ ! -f "$system" ]; then
        echo "No $system to take the Debian archive from; add a deb-src line for it by hand." >&2
        exit 1
    fi
    # Only the main archive's stanza (the first), with its types changed to source.
    awk 'BEGIN{RS=""; ORS="\n\n"} NR==1 {sub(/Types:[^\n]*/, "Types: deb-src"); print}' "$system" |
        $sudo tee "$list" >/dev/null
    $sudo apt-get update -qq
}

build_wxmsw() {
    if [ -f "$wx_prefix/.complete" ]; then return; fi
    enable_sources
    mkdir -p "$cache/src"
    local srcdir
    srcdir="$(find "$cache/src" -maxdepth 1 -type d -name 'wxwidgets3.2-*' | head -n1)"
    if [ -z "$srcdir" ]; then
        (cd "$cache/src" && apt-get source -qq wxwidgets3.2 >/dev/null)
        srcdir="$(find "$cache/src" -maxdepth 1 -type d -name 'wxwidgets3.2-*' | head -n1)"
    fi
    echo "Building wxWidgets for MSW (static) in $cache; this takes a while."
    local started=$SECONDS
    rm -rf "$cache/build" "$wx_prefix"
    mkdir -p "$cache/build"
    cd "$cache/build"
    # Debian's source carries no bundled image or compression libraries; the clock needs none.
    CC=$host-gcc-posix CXX=$host-g++-posix \
        nice -n 15 "$srcdir/configure" --prefix="$wx_prefix" --host=$host --disable-shared \
        --without-libpng --without-libjpeg --without-libtiff --without-zlib --without-expat \
        --without-liblzma --disable-svg --enable-webview --disable-webviewedge >configure.log
    # Only the three libraries the program links (and the regular expressions base needs), with
    # the headers, the build's setup headers and wx-config to use them.
    nice -n 15 make -j"$jobs" install_wxregex install_baselib install_corelib install_webviewlib >make.log
    make install-wxconfig >install.log
    mkdir -p "$wx_prefix/include/wx-3.2" "$wx_prefix/lib/wx"
    cp -r "$srcdir/include/wx" "$wx_prefix/include/wx-3.2/"
    cp -r lib/wx/include "$wx_prefix/lib/wx/"
    echo "$((SECONDS - started)) s" >"$wx_prefix/.complete"
    echo "wxMSW built in $((SECONDS - started)) s."
    cd "$here"
}

# wx-config of a static MSW build names the Scintilla library for every program, though only
# the styled text control needs it, and it is not built here.
fix_wx_config() {
    sed -i 's/ -lwxscintilla-[^ "]*//' "$wx_prefix"/lib/wx/config/*
}

install_packages
build_wxmsw
fix_wx_config
if [ "${1:-}" = "wx" ]; then exit 0; fi

echo "Building Tavrin for Windows in $build."
started=$SECONDS
mkdir -p "$build"
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DwxWidgets_CONFIG_EXECUTABLE="$wx_prefix/bin/wx-config" -DTAVRIN_WINDOWS_PREFIX="$wx_prefix" \
    >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log" >&2; exit 1; }
nice -n 10 cmake --build "$build" -j "$jobs"
echo "Tavrin built in $((SECONDS - started)) s."

# The zip holds the program, stripped, with its page beside it, as the program expects to find it.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
zip_name="tavrin-$version-windows-x86_64.zip"
stage="$build/stage"
rm -rf "$stage" "$build/$zip_name"
cmake --install "$build" --prefix "$stage/tavrin" --strip >/dev/null
(cd "$stage" && zip -qr "../$zip_name" tavrin)
echo "$build/$zip_name: $(stat -c %s "$build/$zip_name") bytes;" \
    "tavrin.exe: $(stat -c %s "$build/tavrin.exe") bytes, stripped $(stat -c %s "$stage/tavrin/tavrin.exe")."
