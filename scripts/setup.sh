#!/usr/bin/env bash
# Installs what building, running and testing Tavrin needs on Debian 12 or 13.
# Quiet and quick when everything is already there.
set -euo pipefail

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
lists_fresh=0
update_lists() {
    if [ "$lists_fresh" -eq 0 ]; then
        $sudo apt-get update -qq
        lists_fresh=1
    fi
}

# The WebKitGTK API that the system's wxWidgets links (4.0 on Debian 12, 4.1 on Debian 13): the
# program must build against the same one, or two WebKits end up in one process. Read from the
# package data, the installed package's first, so that a system that changes API needs no edit here.
webkit_api_of() {
    grep -o 'libwebkit2gtk-4\.[0-9]' | head -n 1 | sed 's/^libwebkit2gtk-//'
}
webkit_api() {
    local api
    api=$(dpkg-query -W -f='${Status} ${Depends}\n' 'libwxgtk-webview3.2-[0-9]*' 2>/dev/null |
        grep '^install ok installed' | webkit_api_of || true)
    if [ -z "$api" ]; then
        local runtime
        runtime=$(apt-cache show libwxgtk-webview3.2-dev 2>/dev/null | sed -n 's/^Depends: //p' |
            grep -o 'libwxgtk-webview3\.2-[0-9][a-z0-9]*' | head -n 1 || true)
        if [ -z "$runtime" ]; then
            update_lists
            runtime=$(apt-cache show libwxgtk-webview3.2-dev 2>/dev/null | sed -n 's/^Depends: //p' |
                grep -o 'libwxgtk-webview3\.2-[0-9][a-z0-9]*' | head -n 1 || true)
        fi
        [ -n "$runtime" ] && api=$(apt-cache show "$runtime" 2>/dev/null | sed -n 's/^Depends: //p' | webkit_api_of || true)
    fi
    if [ -z "$api" ]; then
        echo "setup: cannot tell which WebKitGTK the system's wxWidgets web view uses" \
            "(is libwxgtk-webview3.2-dev in the configured Debian archive?)" >&2
        exit 1
    fi
    echo "$api"
}
webkit=$(webkit_api)

packages=(
    build-essential cmake pkg-config
    libwxgtk3.2-dev libwxgtk-webview3.2-dev
    libgtk-3-dev libglib2.0-dev "libwebkit2gtk-$webkit-dev" libx11-dev libxss-dev
    googletest libgtest-dev
    xvfb openbox xdotool x11-utils x11-xserver-utils x11-apps dbus
    python3 python3-gi gir1.2-glib-2.0 python3-xlib
    # The bench compares against the browser; the page tests drive its headless build, which
    # starts a page in half the time.
    chromium chromium-headless-shell
    # ... and, with the seconds hidden, against a clock of the desktop's own.
    gnome-clocks
    desktop-file-utils appstream
    locales
    # The page's 17 languages in their own scripts (Arabic, Hebrew, Devanagari, Japanese, Korean,
    # Chinese): without these a machine shows boxes for them.
    fonts-noto-core fonts-noto-cjk
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$p")
    fi
done
# The page tests need node with its test runner; any packaged node is fine.
if ! command -v node >/dev/null 2>&1; then
    missing+=(nodejs npm)
elif ! command -v npm >/dev/null 2>&1; then
    missing+=(npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    update_lists
    # Unpacking without a sync after every file: a machine that loses power mid-install installs again.
    # A configuration file the machine's owner changed is kept, without a question nobody is there to answer.
    $sudo apt-get install -y -qq --no-install-recommends -o Dpkg::Options::=--force-unsafe-io \
        -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "${missing[@]}" >/dev/null
fi

# The clock page speaks the system's language: a test starts the program in German, which the
# toolkit (and so the web engine) only takes up when that locale is generated.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    echo "Generating the de_DE.UTF-8 locale"
    $sudo sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null
fi

# Playwright's core library drives Debian's headless chromium; it never downloads a browser of its own.
# Prettier and ESLint check the page's scripts; axe-core checks its accessibility; clang-format, at a
# fixed version, formats the C++.
here="$(cd "$(dirname "$0")/.." && pwd)"
modules="$here/tests/page/node_modules"
if [ ! -d "$modules/playwright-core" ] || [ ! -d "$modules/prettier" ] || [ ! -d "$modules/eslint" ] ||
    [ ! -d "$modules/@eslint/js" ] || [ ! -d "$modules/globals" ] || [ ! -d "$modules/axe-core" ] ||
    [ ! -d "$modules/clang-format" ]; then
    (cd "$here/tests/page" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
