#!/usr/bin/env bash
# Installs Tavrin for the current user (no root needed), or removes it again.
#
#   scripts/install.sh install BUILD_DIR    program and page into PREFIX/lib/tavrin, where
#                                           tavrin.ini lives; PREFIX/bin/tavrin; desktop entry,
#                                           icons and metainfo under PREFIX/share
#   scripts/install.sh uninstall            removes what the last install listed; keeps
#                                           tavrin.ini and anything else put in the folder
#
# PREFIX defaults to ~/.local. AUTOSTART=1 adds an autostart entry (the clock rings alarms only
# while it runs), AUTOSTART=0 removes it; PURGE=1 makes the uninstall remove the whole folder
# with tavrin.ini, and what the page stored through the web engine.
set -euo pipefail

prefix="${PREFIX:-$HOME/.local}"
appdir="$prefix/lib/tavrin"
manifest="$appdir/installed-files"
entry_name="org.tavrin.Tavrin.desktop"
autostart="${XDG_CONFIG_HOME:-$HOME/.config}/autostart/$entry_name"

usage() {
    echo "usage: $0 install BUILD_DIR | uninstall" >&2
    exit 2
}

install_it() {
    local build="$1"
    [ -x "$build/tavrin" ] || { echo "No program at $build/tavrin: build first (make build)." >&2; exit 1; }
    cmake --install "$build" --prefix "$prefix" --strip >/dev/null
    echo "Installed Tavrin in $appdir (tavrin.ini lives there), $prefix/bin/tavrin,"
    echo "  $prefix/share/applications/$entry_name, its icons and metainfo."
    case "${AUTOSTART:-}" in
    1)
        mkdir -p "$(dirname "$autostart")"
        cp "$prefix/share/applications/$entry_name" "$autostart"
        echo "Starts with the session: $autostart"
        ;;
    0) rm -f "$autostart" ;;
    esac
    case ":$PATH:" in
    *":$prefix/bin:"*) ;;
    *) echo "Note: $prefix/bin is not on PATH; the menu entry works without it." ;;
    esac
}

uninstall_it() {
    if [ -f "$manifest" ]; then
        local file dir
        while IFS= read -r file; do
            # Only paths inside the prefix that the install wrote.
            case "$file" in "" | /* | *..*) continue ;; esac
            rm -f -- "${prefix:?}/$file"
            # Folders of the install's own, once empty: the icon sizes, the page's, the
            # program's (which stays while it holds tavrin.ini or anything else).
            dir="$(dirname "$file")"
            while case "$dir" in share/icons/hicolor/* | lib/tavrin | lib/tavrin/*) true ;; *) false ;; esac &&
                rmdir -- "$prefix/$dir" 2>/dev/null; do
                dir="$(dirname "$dir")"
            done
        done <"$manifest"
    elif [ ! -d "$appdir" ]; then
        echo "Tavrin is not installed in $prefix."
    fi
    rm -f "$autostart"
    if [ "${PURGE:-0}" = 1 ]; then
        # Also what the page stored through the engine (its preferences) and the engine's cache.
        rm -rf -- "${appdir:?}" "${XDG_DATA_HOME:-$HOME/.local/share}/tavrin" "${XDG_CACHE_HOME:-$HOME/.cache}/tavrin"
    fi
    if [ -d "$appdir" ]; then
        echo "Removed Tavrin from $prefix; kept $appdir with your tavrin.ini (PURGE=1 removes it)."
    else
        echo "Removed Tavrin from $prefix."
    fi
}

case "${1:-}" in
install) [ $# -eq 2 ] || usage; install_it "$2" ;;
uninstall) [ $# -eq 1 ] || usage; uninstall_it ;;
*) usage ;;
esac
