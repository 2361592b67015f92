#!/usr/bin/env bash
# Runs the project's own commands in a Debian 13 (trixie) root, so that a change is checked on both
# Debian releases before it lands. The root is made once with debootstrap from this machine's own
# Debian source and kept in the user's cache folder; the project is copied in afresh for every run
# (its working tree as git sees it: tracked files and untracked ones that are not ignored).
#
# Usage: scripts/debian13.sh [test|bench [OPTIONS]|soak [OPTIONS]|run|shell|fresh]
#   test   make test inside the root (the default)
#   bench  the bench inside the root (OPTIONS as for bench/run.sh); results in bench/out/debian13
#   soak   the memory soak inside the root (OPTIONS as for bench/soak.py); results there too
#   run    make run inside the root (on the display of $DISPLAY, which must be reachable there)
#   shell  a shell inside the root, in the project's copy
#   fresh  remove the cached root; the next run makes a new one
# Needs root: debootstrap, chroot and the mounts a chroot needs.
# $TAVRIN_DEBIAN13_CACHE names the cache folder; $TAVRIN_DEBIAN_MIRROR the Debian archive to use.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
what="${1:-test}"
cache="${TAVRIN_DEBIAN13_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavrin-debian13}"
root="$cache/root"
suite=trixie
# Where the project lies inside the root: one folder for each checkout, so that two checkouts
# (worktrees) can run here at the same time.
inside="/src/$(basename "$here")"

if [ "$(id -u)" -ne 0 ]; then
    echo "debian13: needs root (debootstrap, chroot, mounts); run it with sudo" >&2
    exit 1
fi

case "$what" in
    test | bench | soak | run | shell) ;;
    fresh)
        rm -rf --one-file-system "$root"
        echo "debian13: removed $root"
        exit 0
        ;;
    *)
        sed -n '/^# Usage:/,/^# $TAVRIN/p' "$0" >&2
        exit 2
        ;;
esac

# The archives this machine's apt is configured with (deb822 .sources or one-line .list) whose
# address ends in /NAME: configured_archive debian, configured_archive debian-security.
configured_archive() {
    local name="$1" f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v want="/$name/?\$" '
            /^Types:/ { for (i = 2; i <= NF; i++) if ($i == "deb") binary = 1 }
            /^URIs:/ { uri = $2 }
            /^$/ { if (binary && uri ~ want) { print uri; exit } uri = ""; binary = 0 }
            END { if (binary && uri ~ want) print uri }
        ' "$f"
    done
    { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
        awk -v want="/$name/?\$" '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i !~ /^\[/) { if ($i ~ want) print $i; break } }'
}

mirror="${TAVRIN_DEBIAN_MIRROR:-$(configured_archive debian | head -n 1 || true)}"
# Debian's fixes to WebKitGTK, among others, come through its security archive: a Debian 13 user has them.
security="${TAVRIN_DEBIAN_SECURITY:-$(configured_archive debian-security | head -n 1 || true)}"

sources() {
    printf 'deb %s %s main\ndeb %s %s-updates main\n' "$mirror" "$suite" "$mirror" "$suite"
    if [ -n "$security" ]; then printf 'deb %s %s-security main\n' "$security" "$suite"; fi
}

make_root() {
    if [ -z "$mirror" ]; then
        echo "debian13: no Debian archive in this machine's apt sources; set TAVRIN_DEBIAN_MIRROR" >&2
        exit 1
    fi
    if ! command -v debootstrap >/dev/null 2>&1; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
    fi
    echo "debian13: making a Debian 13 root in $root from $mirror"
    local partial="$root.partial"
    rm -rf --one-file-system "$partial"
    mkdir -p "$cache"
    debootstrap --variant=minbase --include=ca-certificates,make,sudo "$suite" "$partial" "$mirror" \
        >"$cache/debootstrap.log" 2>&1 || {
        tail -n 20 "$cache/debootstrap.log" >&2
        exit 1
    }
    sources >"$partial/etc/apt/sources.list"
    # The local apt settings of this machine (no package's own: those come with the packages), so
    # that an archive this machine's apt is told not to date-check (a snapshot) is read alike.
    local f
    for f in /etc/apt/apt.conf.d/*; do
        [ -f "$f" ] && ! dpkg-query -S "$f" >/dev/null 2>&1 && cp "$f" "$partial/etc/apt/apt.conf.d/"
    done
    mv "$partial" "$root"
}

[ -f "$root/etc/debian_version" ] || make_root

# A root whose sources changed, or that was last brought up to date over a week ago, is upgraded
# first, as a Debian 13 user's system would be.
if [ "$(sources)" != "$(cat "$root/etc/apt/sources.list" 2>/dev/null)" ] ||
    [ -z "$(find "$root/var/lib/tavrin-upgraded" -mtime -7 2>/dev/null)" ]; then
    sources >"$root/etc/apt/sources.list"
    touch "$root/var/lib/tavrin-upgrade"
fi

# What changes on this machine between runs goes in every time: its certificate authorities (npm
# reaches its registry through them), name servers and npm settings.
cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
if [ -d /usr/local/share/ca-certificates ]; then
    mkdir -p "$root/usr/local/share/ca-certificates"
    cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi
[ -f /etc/npmrc ] && cp /etc/npmrc "$root/etc/npmrc"
# Root's own home inside, where npm looks for the user's settings.
home_inside="$root/root"
[ -f "$HOME/.npmrc" ] && mkdir -p "$home_inside" && cp "$HOME/.npmrc" "$home_inside/.npmrc"

# What runs first inside: the certificate authorities taken up, and the upgrade when one is due.
mkdir -p "$root/usr/local/sbin"
cat >"$root/usr/local/sbin/tavrin-enter" <<'EOF'
update-ca-certificates >/dev/null 2>&1 || true
if [ -e /var/lib/tavrin-upgrade ]; then
    echo "debian13: bringing the root up to date"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq &&
        apt-get -y -qq -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold upgrade >/dev/null &&
        rm -f /var/lib/tavrin-upgrade && touch /var/lib/tavrin-upgraded
fi
cd "$1" && shift && exec "$@"
EOF

# The project, copied afresh: nothing built outside leaks in.
rm -rf --one-file-system "$root$inside"
mkdir -p "$root$inside"
(cd "$here" && git ls-files -z --cached --others --exclude-standard | xargs -0 -r sh -c \
    'for f; do [ -e "$f" ] || [ -L "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf -) | tar -xf - -C "$root$inside"

# The bench's results come out into bench/out/debian13 of the project here, which outlives the copy.
results=""
case "$what" in
    test) command=(make test) ;;
    bench)
        results="$here/bench/out/debian13"
        mkdir -p "$results"
        command=(sh -c 'make build && exec bench/run.sh build/tavrin --out /bench-out "$@"' sh "${@:2}")
        ;;
    soak)
        results="$here/bench/out/debian13"
        mkdir -p "$results"
        command=(sh -c 'make build && exec python3 bench/soak.py build/tavrin --out /bench-out "$@"' sh "${@:2}")
        ;;
    run) command=(make run) ;;
    shell) command=(bash) ;;
esac

# A mount namespace of its own: every mount below goes with the run, however it ends. The root is
# bound onto itself so that "/" is a mount point inside, as the tests' own namespaces need.
exec unshare --mount --propagation private -- /bin/sh -eu -c '
    root="$1"; inside="$2"; results="$3"; shift 3
    mount --rbind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    mount -t tmpfs -o mode=755 tmpfs "$root/run"
    if [ -n "$results" ]; then
        mkdir -p "$root/bench-out" && mount --bind "$results" "$root/bench-out"
    fi
    if [ -d /tmp/.X11-unix ] && [ -n "${DISPLAY:-}" ]; then
        mkdir -p "$root/tmp/.X11-unix" && mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    fi
    exec chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TERM="${TERM:-dumb}" \
        ${CI:+CI=$CI} ${DISPLAY:+DISPLAY=$DISPLAY} ${JOBS:+JOBS=$JOBS} \
        /bin/sh /usr/local/sbin/tavrin-enter "$inside" "$@"
' sh "$root" "$inside" "$results" "${command[@]}"
