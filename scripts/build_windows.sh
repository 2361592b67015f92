#!/usr/bin/env bash
# Cross-builds Tavrin for 64-bit Windows with MinGW-w64 on Debian 12.
# Builds a static wxWidgets for MSW once (from Debian's own wxwidgets3.2 source) into a cache
# folder outside the build folder, with the Edge (WebView2) engine, then Tavrin, its unit tests and
# the fuzzer into build-windows/, a zip with html/ and WebView2Loader.dll beside the program
# (tavrin-VERSION-windows-x86_64.zip) and a per-user installer (tavrin-VERSION-setup.exe).
# Usage: scripts/build_windows.sh [wx]     (wx: only make sure the cached wxMSW is built)
# The cache folder is $TAVRIN_WXMSW_CACHE, else $XDG_CACHE_HOME/tavrin-wxmsw, else ~/.cache/tavrin-wxmsw.
# The Microsoft Edge WebView2 SDK (NuGet package Microsoft.Web.WebView2) is restored with the
# machine's dotnet client and its configured NuGet source, into the cache; $TAVRIN_WEBVIEW2_SDK
# names an unpacked copy of the package to use instead (the folder holding build/native/).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_WINDOWS:-$here/build-windows}"
cache="${TAVRIN_WXMSW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavrin-wxmsw}"
jobs="${JOBS:-2}"
host=x86_64-w64-mingw32
wx_prefix="$cache/install"

# The SDK release the build uses, and the SHA-512 of its package file.
webview2_version=1.0.2903.40
webview2_sha512=a432d2ae9ca66b7c723865e5c37028c32ed771e05d7896ee919cca2d574f085bf27e79fc3eb08bca5327e9ce39ea36b44dc38e6a5f0875009538d0d153638693
webview2_sdk=""
# What the cached wxMSW was configured and patched with: a cache made for anything else is built again.
wx_patch="$here/scripts/windows/wx-edge.patch"
wx_config_id="webviewedge webview2-$webview2_version patch-$(sha256sum "$wx_patch" | cut -c1-16)"

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

install_packages() {
    local packages=(mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64
                    googletest cmake zip dpkg-dev nsis)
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

# Finds or fetches the WebView2 SDK; sets webview2_sdk to the package's folder.
fetch_webview2() {
    if [ -n "${TAVRIN_WEBVIEW2_SDK:-}" ]; then
        webview2_sdk="$(cd "$TAVRIN_WEBVIEW2_SDK" && pwd)"
        if [ ! -f "$webview2_sdk/build/native/include/WebView2.h" ] ||
            [ ! -f "$webview2_sdk/build/native/x64/WebView2Loader.dll" ]; then
            echo "TAVRIN_WEBVIEW2_SDK=$TAVRIN_WEBVIEW2_SDK holds no build/native/include/WebView2.h" \
                "and build/native/x64/WebView2Loader.dll (an unpacked Microsoft.Web.WebView2 package)." >&2
            exit 1
        fi
        return
    fi
    local packages="$cache/nuget"
    webview2_sdk="$packages/microsoft.web.webview2/$webview2_version"
    local nupkg="$webview2_sdk/microsoft.web.webview2.$webview2_version.nupkg"
    if [ ! -f "$nupkg" ]; then
        if ! command -v dotnet >/dev/null; then
            echo "The WebView2 SDK is fetched with the dotnet client, which is not installed here;" \
                "install the .NET SDK, or set TAVRIN_WEBVIEW2_SDK to an unpacked Microsoft.Web.WebView2 package." >&2
            exit 1
        fi
        echo "Fetching the WebView2 SDK $webview2_version."
        # Restored from a copy, so that its working files stay in the cache, not in the source.
        local restore="$cache/webview2-restore"
        mkdir -p "$restore"
        cp "$here/scripts/windows/webview2-sdk.csproj" "$restore/"
        DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 dotnet restore "$restore/webview2-sdk.csproj" \
            --packages "$packages" -p:WebView2Version="$webview2_version" >"$restore/restore.log" 2>&1 ||
            { cat "$restore/restore.log" >&2; exit 1; }
    fi
    if [ "$(sha512sum "$nupkg" | cut -d' ' -f1)" != "$webview2_sha512" ]; then
        echo "$nupkg does not have the expected SHA-512; remove $webview2_sdk to fetch it again." >&2
        exit 1
    fi
}

build_wxmsw() {
    if [ -f "$wx_prefix/.complete" ] && [ "$(cat "$wx_prefix/.config" 2>/dev/null)" = "$wx_config_id" ]; then
        return
    fi
    enable_sources
    mkdir -p "$cache/src"
    local srcdir
    srcdir="$(find "$cache/src" -maxdepth 1 -type d -name 'wxwidgets3.2-*' | head -n1)"
    if [ -z "$srcdir" ]; then
        (cd "$cache/src" && apt-get source -qq wxwidgets3.2 >/dev/null)
        srcdir="$(find "$cache/src" -maxdepth 1 -type d -name 'wxwidgets3.2-*' | head -n1)"
    fi
    # The Edge back-end as this program needs it (see the patch's head), in a copy of the source,
    # so that the source as fetched stays as it was.
    local pristine="$srcdir"
    srcdir="$cache/src/patched"
    rm -rf "$srcdir"
    cp -a "$pristine" "$srcdir"
    patch -s -d "$srcdir" -p1 <"$wx_patch"
    # wxWidgets' makefiles take the SDK's headers from its own source tree.
    rm -rf "$srcdir/3rdparty/webview2"
    mkdir -p "$srcdir/3rdparty/webview2/build"
    cp -r "$webview2_sdk/build/native" "$srcdir/3rdparty/webview2/build/"
    echo "Building wxWidgets for MSW (static) in $cache; this takes a while."
    local started=$SECONDS
    rm -rf "$cache/build" "$wx_prefix"
    mkdir -p "$cache/build"
    cd "$cache/build"
    # Debian's source carries no bundled image or compression libraries; the clock needs none.
    CC=$host-gcc-posix CXX=$host-g++-posix \
        nice -n 15 "$srcdir/configure" --prefix="$wx_prefix" --host=$host --disable-shared \
        --without-libpng --without-libjpeg --without-libtiff --without-zlib --without-expat \
        --without-liblzma --disable-svg --enable-webview --enable-webviewedge >configure.log
    # Only the three libraries the program links (and the regular expressions base needs), with
    # the headers, the build's setup headers and wx-config to use them.
    nice -n 15 make -j"$jobs" install_wxregex install_baselib install_corelib install_webviewlib >make.log
    make install-wxconfig >install.log
    mkdir -p "$wx_prefix/include/wx-3.2" "$wx_prefix/lib/wx"
    cp -r "$srcdir/include/wx" "$wx_prefix/include/wx-3.2/"
    cp -r lib/wx/include "$wx_prefix/lib/wx/"
    if ! grep -q '^#define wxUSE_WEBVIEW_EDGE 1' "$wx_prefix"/lib/wx/include/*/wx/setup.h; then
        echo "wxWidgets was configured without the Edge engine; see $cache/build/configure.log." >&2
        exit 1
    fi
    echo "$wx_config_id" >"$wx_prefix/.config"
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
fetch_webview2
build_wxmsw
fix_wx_config
if [ "${1:-}" = "wx" ]; then exit 0; fi

echo "Building Tavrin for Windows in $build."
started=$SECONDS
mkdir -p "$build"
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DwxWidgets_CONFIG_EXECUTABLE="$wx_prefix/bin/wx-config" -DTAVRIN_WINDOWS_PREFIX="$wx_prefix" \
    -DTAVRIN_WEBVIEW2_LOADER="$webview2_sdk/build/native/x64/WebView2Loader.dll" \
    -DTAVRIN_WEBVIEW2_INCLUDE="$webview2_sdk/build/native/include" \
    >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log" >&2; exit 1; }
nice -n 10 cmake --build "$build" -j "$jobs"
echo "Tavrin built in $((SECONDS - started)) s."

# The zip holds the program, stripped, with its page and the engine's loader beside it, as the
# program expects to find them.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
zip_name="tavrin-$version-windows-x86_64.zip"
stage="$build/stage"
rm -rf "$stage" "$build/$zip_name"
cmake --install "$build" --prefix "$stage/tavrin" --strip >/dev/null
(cd "$stage" && zip -qr "../$zip_name" tavrin)

# The per-user installer, from the same files.
setup_name="tavrin-$version-setup.exe"
rm -f "$build/$setup_name"
makensis -V2 -DVERSION="$version" -DSTAGE="$stage/tavrin" -DICON="$here/resources/tavrin.ico" \
    -DOUTFILE="$build/$setup_name" "$here/resources/windows/tavrin.nsi" >"$build/installer.log" 2>&1 ||
    { cat "$build/installer.log" >&2; exit 1; }
echo "$build/$zip_name: $(stat -c %s "$build/$zip_name") bytes;" \
    "$setup_name: $(stat -c %s "$build/$setup_name") bytes;" \
    "tavrin.exe: $(stat -c %s "$build/tavrin.exe") bytes, stripped $(stat -c %s "$stage/tavrin/tavrin.exe")."
