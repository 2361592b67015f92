#!/usr/bin/env bash
# Builds the guest for the suspend test, or finds it built: a Debian 12 root from Debian's
# packages only (debootstrap), its kernel and initrd beside it, and the root as an ext4 image
# made without a loop mount. Cached in the user's cache folder under a key of the package list
# and this script, so a change to either builds it again. Needs root (debootstrap, chroot).
# Usage: build_image.sh   (prints the folder holding vmlinuz, initrd.img and root.ext4)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/tavrin-suspend"
# Raise this when the guest's configuration below changes; a change of the package list alone
# is seen by itself.
layout=1
key="$( (echo "$layout" && cat "$here/packages") | sha256sum | cut -c1-16)"
out="$cache/$key"
if [ -s "$out/root.ext4" ] && [ -s "$out/vmlinuz" ] && [ -s "$out/initrd.img" ]; then
    echo "$out"
    exit 0
fi

# The machine's own Debian source, as apt is configured here (deb822 or one-line form).
mirror="$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null |
    grep -v -- '-security' | head -n1 || true)"
if [ -z "$mirror" ]; then
    mirror="$(grep -hs '^deb[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
        grep -v -- '-security' | awk '{print $2}' | head -n1 || true)"
fi
if [ -z "$mirror" ]; then
    echo "No Debian source is configured for apt on this machine" >&2
    exit 1
fi

started=$(date +%s)
mkdir -p "$cache"
# Older builds of the image are of no use once the package list changed.
find "$cache" -mindepth 1 -maxdepth 1 -type d ! -name "$key" -exec rm -rf {} +
work="$(mktemp -d "$cache/build.XXXXXX")"
root="$work/root"
cleanup() {
    for m in proc sys dev/pts dev; do
        if mountpoint -q "$root/$m" 2>/dev/null; then umount -l "$root/$m"; fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

packages="$(grep -v '^[[:space:]]*#' "$here/packages" | grep -v '^[[:space:]]*$' | tr '\n' ' ')"
echo "Building the guest image from $mirror (once; cached in $cache)" >&2
fail() {
    cp "$1" "$cache/last-failure.log" 2>/dev/null || true
    tail -n 30 "$1" >&2
    echo "The guest image could not be built; the whole log is in $cache/last-failure.log" >&2
    exit 1
}
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    fail "$work/debootstrap.log"
# The rest through apt in the new root, which orders the configuring of many packages better
# than debootstrap's own --include does.
echo "deb $mirror bookworm main" >"$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
# shellcheck disable=SC2086
chroot "$root" env DEBIAN_FRONTEND=noninteractive sh -c "apt-get update -qq &&
    apt-get install -y -qq --no-install-recommends -o Dpkg::Options::=--force-unsafe-io $packages" \
    >"$work/apt.log" 2>&1 || fail "$work/apt.log"
rm -f "$root/usr/sbin/policy-rc.d"
for m in dev/pts dev sys proc; do umount "$root/$m"; done

# The guest's configuration: a root without a password on the console, the test's service that
# runs at boot, a user without privileges, and suspend to RAM (S3), never s2idle.
echo tavrin-guest >"$root/etc/hostname"
echo "/dev/vda / ext4 defaults 0 1" >"$root/etc/fstab"
chroot "$root" passwd -d root >/dev/null
chroot "$root" useradd --create-home --uid 1500 --shell /bin/sh clock
ln -sf /usr/share/zoneinfo/UTC "$root/etc/localtime"
mkdir -p "$root/etc/systemd/sleep.conf.d" "$root/etc/systemd/system/multi-user.target.wants"
printf '[Sleep]\nSuspendState=mem\n' >"$root/etc/systemd/sleep.conf.d/deep.conf"
# Nothing in the guest sets the clock but the tests and the kernel's resume.
rm -f "$root/etc/systemd/system/sysinit.target.wants/systemd-timesyncd.service"
cat >"$root/etc/systemd/system/tavrin-suspend.service" <<'UNIT'
[Unit]
Description=Tavrin suspend test
After=dbus.service systemd-logind.service
Wants=dbus.service systemd-logind.service

[Service]
Type=oneshot
ExecStart=/usr/local/sbin/tavrin-suspend-guest
StandardOutput=journal+console
UNIT
ln -sf ../tavrin-suspend.service "$root/etc/systemd/system/multi-user.target.wants/tavrin-suspend.service"
# The test itself comes on the second disk, a tar archive written by the host for each run, so
# that a change to the test or the program needs no new image.
cat >"$root/usr/local/sbin/tavrin-suspend-guest" <<'RUN'
#!/bin/sh
set -e
rm -rf /opt/tavrin && mkdir -p /opt/tavrin
tar -xf /dev/vdb -C /opt/tavrin
exec /opt/tavrin/run.sh
RUN
chmod 755 "$root/usr/local/sbin/tavrin-suspend-guest"
cat >"$root/usr/lib/systemd/system-sleep/tavrin-suspend" <<'HOOK'
#!/bin/sh
[ -x /opt/tavrin/sleep_hook.sh ] && exec /opt/tavrin/sleep_hook.sh "$@"
exit 0
HOOK
chmod 755 "$root/usr/lib/systemd/system-sleep/tavrin-suspend"
chroot "$root" apt-get clean
rm -rf "$root/var/lib/apt/lists/"* "$root/usr/share/doc/"* "$root/usr/share/man/"*

cp "$(ls "$root"/boot/vmlinuz-* | sort -V | tail -n1)" "$work/vmlinuz"
cp "$(ls "$root"/boot/initrd.img-* | sort -V | tail -n1)" "$work/initrd.img"
size_mb=$(($(du -sm "$root" | cut -f1) + 768))
mkfs.ext4 -q -F -L tavrin-guest -d "$root" "$work/root.ext4" "${size_mb}M" >/dev/null
rm -rf "$out"
mkdir -p "$out"
mv "$work/vmlinuz" "$work/initrd.img" "$work/root.ext4" "$out/"
echo "Guest image built in $(($(date +%s) - started)) s ($((size_mb)) MB)" >&2
echo "$out"
