#!/usr/bin/env bash
# make test-suspend: the real program in a virtual machine that really suspends to RAM (see
# README.md here). Usage: tests/suspend/run.sh [build folder] [case ...]   (default build, every case)
# Needs root: the guest image is built with debootstrap and chroot.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
shift || true

if [ "$(id -u)" -ne 0 ]; then
    echo "make test-suspend needs root (debootstrap and chroot build the guest)" >&2
    exit 1
fi
missing=()
for p in qemu-system-x86 qemu-utils debootstrap e2fsprogs; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

started=$(date +%s)
image="$("$here/build_image.sh" | tail -n1)"
echo "Guest image ready in $(($(date +%s) - started)) s: $image"

# What the guest runs, as a tar archive on its second disk: the program with its page, the
# end-to-end tests' support code, and the guest's half of this test.
inputs="$(mktemp -d)"
trap 'rm -rf "$inputs"' EXIT
stage="$inputs/stage"
mkdir -p "$stage/e2e"
cp "$build/tavrin" "$stage/tavrin"
# The build folder holds the page beside the program, as it runs from there.
cp -r "$build/html" "$stage/html"
cp -r "$repo/tests/e2e/support" "$repo/tests/e2e/pages" "$repo/tests/e2e/stand_ins" \
    "$repo/tests/e2e/test_wake.py" "$stage/e2e/"
cp "$here/guest/"*.py "$here/guest/"*.sh "$stage/"
tar -cf "$inputs/inputs.tar" -C "$stage" --exclude=__pycache__ .

# Each case in a virtual machine of its own, all at once: one emulated processor each, and the
# cases wait mostly on sleeping guests.
cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then cases=(alarm timer_snooze no_capability seconds_hidden two_cycles); fi
out="$build/suspend"
rm -rf "$out"
mkdir -p "$out"
pids=()
for c in "${cases[@]}"; do
    python3 "$here/host.py" "$image" "$inputs/inputs.tar" "$out/$c" "$c" 2>&1 | tee "$out/$c.log" &
    pids+=($!)
done
failed=()
for i in "${!cases[@]}"; do
    wait "${pids[$i]}" || true
    if [ "$(cat "$out/${cases[$i]}/status" 2>/dev/null)" != 0 ]; then failed+=("${cases[$i]}"); fi
done
echo
echo "Figures (also in $out/CASE/figures.json):"
for c in "${cases[@]}"; do
    grep -h "^\[guest .*\]   " "$out/$c/cases.log" 2>/dev/null | sed 's/^\[guest [^]]*\]  //' | sed "s/^/$c:/" || true
done
echo "Whole run: $(($(date +%s) - started)) s"
if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED: ${failed[*]}" >&2
    exit 1
fi
echo "Every case passed: ${cases[*]}"
