#!/usr/bin/env bash
# Runs the Windows build's tests under wine: the unit tests, a short fuzzer run and the
# Windows-only tests. Usage: scripts/test_windows.sh [build folder]   (default build-windows)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-${BUILD_WINDOWS:-$here/build-windows}}" && pwd)"

# A wine prefix of the build's own, made on first use; no installer prompts for Mono or Gecko.
export WINEPREFIX="$build/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the wine prefix $WINEPREFIX."
    wineboot --init >/dev/null 2>&1
fi

status=0
ctest --test-dir "$build" --output-on-failure || status=$?

# The program with a recorder of its power request, on an X server of its own: the request is
# made before the window exists and withdrawn after it has gone.
echo "Power request at start and exit:"
scratch="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    if [ -s "$scratch/display" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
    sleep 0.1
done
check="$build/tests/tavrin_power_check.exe"
record="$build/tests/power_check.txt"
rm -f "$record"
expected=$'0x80000003 no window\nrunning window shown\n0x80000000 no window'
if [ ! -s "$scratch/display" ]; then
    echo "  FAILED: Xvfb did not start: $(cat "$scratch/xvfb.log")"
    status=1
elif ! DISPLAY=":$(head -n1 "$scratch/display")" timeout 120 wine "$check" 2>"$scratch/check.log"; then
    echo "  FAILED: the program did not end cleanly:"
    cat "$scratch/check.log"
    status=1
elif [ "$(cat "$record" 2>/dev/null)" != "$expected" ]; then
    echo "  FAILED: expected"
    echo "$expected" | sed 's/^/    /'
    echo "  got"
    sed 's/^/    /' "$record" 2>/dev/null || echo "    no record"
    status=1
else
    sed 's/^/  /' "$record"
    echo "  passed"
fi
# Wait for this prefix's wine server to end by itself, so no process outlives the run.
wineserver -w
exit $status
