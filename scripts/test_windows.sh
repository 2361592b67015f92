#!/usr/bin/env bash
# Runs the Windows build's tests under wine: the unit tests, a short fuzzer run, the
# Windows-only tests, then the program itself: its power request, its wake-up timer, the task
# that starts it for its alarm, one clock
# per folder, and the installer. Usage: scripts/test_windows.sh [build folder]   (default build-windows)
# Wine has no WebView2 Runtime: the program runs with the default engine here, never with Edge,
# and that engine cannot load the page either, so each clock shows its load error box.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-${BUILD_WINDOWS:-$here/build-windows}}" && pwd)"

export WINEPREFIX="$build/wine"
export WINEDEBUG=-all
# No installer prompts for Mono or Gecko.
export WINEDLLOVERRIDES="mscoree,mshtml="

scratch="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT

# One X server for the whole run, the prefix's making included: wine's desktop process starts
# with the first program that needs it and keeps the display it found then.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
while [ ! -s "$scratch/display" ] && kill -0 "$xvfb_pid" 2>/dev/null; do
    sleep 0.1
done
if [ ! -s "$scratch/display" ]; then
    echo "Xvfb did not start: $(cat "$scratch/xvfb.log")" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$scratch/display")"

# A wine prefix of the build's own, made on first use. wineboot returns while the processes it
# started are still setting the prefix up; a program started then met a half-made prefix (the
# power check failed on a fresh machine's first run and passed on the second). Wait until
# every one of them has ended, as they all have on a later run.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the wine prefix $WINEPREFIX."
    wineboot --init >/dev/null 2>&1
    wineserver -w
fi

status=0
ctest --test-dir "$build" --output-on-failure || status=$?

# Runs a program under wine with a generous bound (a first window under wine on a busy machine
# can take minutes); says how it ended when that was not cleanly.
run_wine() {
    local log=$1
    shift
    local code=0
    timeout 900 wine "$@" 2>"$log" || code=$?
    if [ $code -eq 124 ]; then
        echo "  (still running after 900 s: stopped)"
    elif [ $code -ne 0 ]; then
        echo "  (exit status $code)"
    fi
    return $code
}

# The program with a recorder of its power request: the request is made before the window
# exists and withdrawn after it has gone.
echo "Power request at start and exit:"
check="$build/tests/tavrin_power_check.exe"
record="$build/tests/power_check.txt"
rm -f "$record"
expected=$'0x80000003 no window\nrunning window shown\n0x80000000 no window'
if ! run_wine "$scratch/check.log" "$check"; then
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

# The program with a recorder of its wake-up timer: the page's instant, as a waitable timer that
# resumes the computer, due at that instant in 100 ns steps since 1601 (2030-01-01 00:00:00.123
# UTC, 01:00 UTC that day, the last instant of 9999), set again after each resume and change of
# the clock, moved with the instant, cancelled when there is none and when the program ends.
echo "Wake-up timer:"
check="$build/tests/tavrin_wake_check.exe"
record="$build/tests/wake_check.txt"
rm -f "$record"
expected="page wake:1893456000123
  set 135379296001230000 resume TRUE
system resumed by itself
  set 135379296001230000 resume TRUE
system resumed by the user
  set 135379296001230000 resume TRUE
system clock set
  set 135379296001230000 resume TRUE
page wake:1893459600000
  set 135379332000000000 resume TRUE
page wake:1893459600000
page wake:soon
page wake:
  cancel
system resumed by itself
system clock set
page wake:253402300799999
  set 2650467743999990000 resume TRUE
window closed
  cancel"
if ! run_wine "$scratch/wake.log" "$check"; then
    echo "  FAILED: the program did not end cleanly:"
    cat "$scratch/wake.log"
    status=1
elif grep -q "not supported" "$scratch/wake.log"; then
    # The engine wine falls back to has no asynchronous scripts: the program runs its scripts
    # in place there, instead of showing an error for each.
    echo "  FAILED: the program asked the engine for what it cannot do:"
    grep "not supported" "$scratch/wake.log" | sort | uniq -c | sed 's/^/    /'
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

# The program with a recorder in place of schtasks: the task that starts it again a minute before
# the page's next instant is made, made anew when the instant moves, and removed when there is none.
echo "Task that starts the clock for its alarm:"
record="$build/tests/comeback_check.txt"
rm -f "$record"
task='schtasks.exe /Create /TN <the task> /XML <its file> /F'
expected="page wake:1893456000123
  $task
  task starts at 2029-12-31T23:59:00+00:00, wakes the computer true, runs this program
page wake:1893459600000
  $task
  task starts at 2030-01-01T00:59:00+00:00, wakes the computer true, runs this program
page wake:1893459600000
page wake:
  schtasks.exe /Delete /TN <the task> /F
page wake:1893459600000
  $task
  task starts at 2030-01-01T00:59:00+00:00, wakes the computer true, runs this program
window closed"
if ! run_wine "$scratch/comeback.log" "$build/tests/tavrin_comeback_check.exe"; then
    echo "  FAILED: the program did not end cleanly:"
    cat "$scratch/comeback.log"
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
# The real program on the Edge engine's path, with a recording stand-in for the engine's loader
# (tests/windows/webview2_standin.cpp) beside it: each case in tests/windows/standin/ plays
# steps, then its "expect" lines must match the log in order, its "absent" lines none of it,
# and its "stored" lines must be in tavrin.ini. The user's browser is a recorder here too.
echo "The Edge engine's path, against a recording stand-in for its loader:"
standin="$build/tests/standin/WebView2Loader.dll"
browser_record="$scratch/browser.txt"
printf '#!/bin/sh\necho "browser opened $*" >>"%s"\n' "$browser_record" >"$scratch/browser.sh"
chmod +x "$scratch/browser.sh"
wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$scratch/browser.sh" /f >/dev/null 2>&1
for case_file in "$here"/tests/windows/standin/*.case; do
    name="$(basename "$case_file" .case)"
    dir="$scratch/standin-$name"
    mkdir -p "$dir"
    cp -r "$build/tavrin.exe" "$build/html" "$dir/"
    cp "$standin" "$dir/WebView2Loader.dll"
    rm -f "$browser_record"
    # Every case ends by closing the window (a case whose engine never starts is closed by the
    # stand-in once the program's message has been read).
    { cat "$case_file"; echo "close"; } >"$dir/case.txt"
    settings=()
    while IFS= read -r line; do
        if [ "${line#set }" != "$line" ]; then settings+=("${line#set }"); fi
    done <"$case_file"
    case_status=0
    env ${settings[@]+"${settings[@]}"} TAVRIN_STANDIN_LOG="$(winepath -w "$dir/log.txt")" \
        TAVRIN_STANDIN_CASE="$(winepath -w "$dir/case.txt")" \
        timeout 300 wine "$dir/tavrin.exe" 2>"$dir/stderr.txt" || case_status=$?
    wineserver -w
    if [ -f "$browser_record" ]; then cat "$browser_record" >>"$dir/log.txt"; fi
    touch "$dir/log.txt"
    failures="$(python3 "$here/tests/windows/check_standin_case.py" "$case_file" "$dir/log.txt" "$dir/tavrin.ini")" ||
        true
    if [ "$case_status" -ne 0 ]; then failures="the program ended with status $case_status"$'\n'"$failures"; fi
    if [ -n "$failures" ]; then
        echo "  $name: FAILED"
        echo "$failures" | sed 's/^/    /'
        echo "    log:"
        sed 's/^/      /' "$dir/log.txt"
        status=1
    else
        echo "  $name: passed"
    fi
done

desktop_check="$build/tests/tavrin_desktop_check.exe"

# Two copies of the program, each in a folder of its own with its own tavrin.ini.
echo "One clock per folder:"
for copy in first other; do
    mkdir -p "$scratch/$copy"
    cp -r "$build/tavrin.exe" "$build/html" "$scratch/$copy/"
    if [ -f "$build/WebView2Loader.dll" ]; then cp "$build/WebView2Loader.dll" "$scratch/$copy/"; fi
done
if run_wine "$scratch/instance.log" "$desktop_check" instance "$(winepath -w "$scratch/first/tavrin.exe")" \
    "$(winepath -w "$scratch/other/tavrin.exe")" >"$scratch/instance.out"; then
    sed 's/^/  /' "$scratch/instance.out"
    echo "  passed"
else
    sed 's/^/  /' "$scratch/instance.out" "$scratch/instance.log"
    echo "  FAILED"
    status=1
fi
wineserver -w

# The installer with its silent switches: what it puts where, the program started as the Start
# menu starts it, and what uninstalling leaves.
echo "Installer:"
setup="$(find "$build" -maxdepth 1 -name 'tavrin-*-setup.exe' | head -n1)"
installer_status=0
installer_failed() {
    echo "  FAILED: $*"
    installer_status=1
    status=1
}
windows_folder() {
    winepath -u "$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')"
}
if [ -z "$setup" ]; then
    installer_failed "no tavrin-*-setup.exe in $build"
else
    folder="$(windows_folder LOCALAPPDATA)/Programs/Tavrin"
    link="$(windows_folder APPDATA)/Microsoft/Windows/Start Menu/Programs/Tavrin.lnk"
    uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrin'
    run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
    rm -rf "$folder" "$link"
    run_wine "$scratch/setup.log" "$setup" /S /AUTOSTART || installer_failed "the installer did not end cleanly"
    wineserver -w
    for file in tavrin.exe WebView2Loader.dll uninstall.exe html/index.html html/engine-check.js; do
        [ -f "$folder/$file" ] || installer_failed "no $file in the installed folder"
    done
    [ -f "$link" ] || installer_failed "no Start menu entry"
    wine reg query "$uninstall_key" /v UninstallString >/dev/null 2>&1 ||
        installer_failed "no uninstaller registered for the user"
    wine reg query "$uninstall_key" /v Publisher 2>/dev/null | grep -q 'Tavrin' ||
        installer_failed "no publisher in the uninstaller's entry"
    # The program's version resource, as Explorer and Apps & features read it.
    python3 -c 'import sys; d = open(sys.argv[1], "rb").read()
sys.exit(0 if all(d.find(t.encode("utf-16-le")) > 0 for t in ("ProductVersion", "FileVersion", sys.argv[2])) else 1)' \
        "$folder/tavrin.exe" "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" ||
        installer_failed "tavrin.exe has no version resource"
    wine reg query "$run_key" /v Tavrin 2>/dev/null | grep -qi 'tavrin.exe' ||
        installer_failed "not started with Windows, though asked"
    if run_wine "$scratch/shortcut.log" "$desktop_check" shortcut "$(winepath -w "$link")" >"$scratch/shortcut.out"; then
        sed 's/^/  /' "$scratch/shortcut.out"
    else
        sed 's/^/  /' "$scratch/shortcut.out" "$scratch/shortcut.log"
        installer_failed "the program did not start from the Start menu entry's target"
    fi
    wineserver -w
    printf '[clock]\r\nfullscreen=0\r\n' >"$folder/tavrin.ini"
    cp "$folder/tavrin.ini" "$scratch/settings"
    # What the engine keeps for the page, as WebView2 makes it in the user data folder.
    engine_data="$(windows_folder LOCALAPPDATA)/Tavrin"
    mkdir -p "$engine_data/EBWebView"
    touch "$engine_data/EBWebView/Local State"

    run_wine "$scratch/uninstall.log" "$folder/uninstall.exe" /S || installer_failed "the uninstaller did not end cleanly"
    # The uninstaller runs from a copy of itself and returns at once: wait for the copy.
    wineserver -w
    left="$(cd "$folder" 2>/dev/null && find . -mindepth 1 | sort | tr '\n' ' ' || true)"
    [ "$left" = "./tavrin.ini " ] || installer_failed "uninstalling left \"$left\", not only tavrin.ini"
    cmp -s "$folder/tavrin.ini" "$scratch/settings" || installer_failed "uninstalling changed tavrin.ini"
    [ ! -e "$link" ] || installer_failed "the Start menu entry is still there"
    if wine reg query "$uninstall_key" >/dev/null 2>&1; then installer_failed "the uninstaller is still registered"; fi
    if wine reg query "$run_key" /v Tavrin >/dev/null 2>&1; then installer_failed "still started with Windows"; fi
    [ -e "$engine_data/EBWebView/Local State" ] || installer_failed "uninstalling removed the engine's data, though not asked"

    # Asked to, uninstalling removes the settings and the folder with them.
    run_wine "$scratch/setup2.log" "$setup" /S || installer_failed "the second install did not end cleanly"
    wineserver -w
    if wine reg query "$run_key" /v Tavrin >/dev/null 2>&1; then
        installer_failed "started with Windows, though not asked"
    fi
    run_wine "$scratch/uninstall2.log" "$folder/uninstall.exe" /S /REMOVESETTINGS ||
        installer_failed "the second uninstall did not end cleanly"
    wineserver -w
    [ ! -e "$folder" ] || installer_failed "asked to remove the settings, uninstalling left $(ls -A "$folder")"
    [ ! -e "$engine_data" ] || installer_failed "asked to remove the settings, uninstalling left the engine's data"

    # An update and an uninstall while the installed clock runs (as it does when it starts with
    # Windows): the clock is asked to close, closes as when its window is closed, and ends; then
    # the new program is in place (its file time changed), or nothing is left of the old one.
    running_log="$scratch/running.log"
    clock_pid=""
    start_installed_clock() {
        cp "$build/tests/standin/WebView2Loader.dll" "$folder/WebView2Loader.dll"
        rm -f "$running_log"
        TAVRIN_STANDIN_LOG="$(winepath -w "$running_log")" wine "$folder/tavrin.exe" 2>/dev/null &
        clock_pid=$!
        local i
        for i in $(seq 1500); do
            if grep -q '^navigation to .*index.html loaded' "$running_log" 2>/dev/null; then return 0; fi
            sleep 0.2
        done
        return 1
    }
    # Waits up to 2 minutes for the clock to end; stops it and says so if it does not.
    clock_ended() {
        local i
        for i in $(seq 600); do
            if ! kill -0 "$clock_pid" 2>/dev/null; then
                wait "$clock_pid" 2>/dev/null || true
                return 0
            fi
            sleep 0.2
        done
        kill "$clock_pid" 2>/dev/null || true
        wait "$clock_pid" 2>/dev/null || true
        return 1
    }
    run_wine "$scratch/setup3.log" "$setup" /S || installer_failed "the third install did not end cleanly"
    wineserver -w
    if ! start_installed_clock; then
        installer_failed "the installed clock did not start"
    else
        touch -d '2001-01-01 00:00:00' "$folder/tavrin.exe"
        old_time="$(stat -c %Y "$folder/tavrin.exe")"
        run_wine "$scratch/update.log" "$setup" /S || installer_failed "the update while the clock ran did not end cleanly"
        [ "$(stat -c %Y "$folder/tavrin.exe")" != "$old_time" ] ||
            installer_failed "the update while the clock ran left the old tavrin.exe in place"
        clock_ended || installer_failed "the clock did not end for the update"
        grep -q '^remove_WebMessageReceived' "$running_log" ||
            installer_failed "the clock did not close its window for the update"
    fi
    wineserver -w
    # A program file still in use after the clock was asked to close (a clock that does not end):
    # the update stops with a message and exit code 2, and the old program stays as it was.
    wine "$desktop_check" hold "$(winepath -w "$folder/tavrin.exe")" 45 >"$scratch/hold.out" 2>/dev/null &
    hold_pid=$!
    for i in $(seq 300); do
        if grep -q holding "$scratch/hold.out" 2>/dev/null || ! kill -0 "$hold_pid" 2>/dev/null; then break; fi
        sleep 0.2
    done
    if ! grep -q holding "$scratch/hold.out"; then
        installer_failed "could not hold tavrin.exe open: $(cat "$scratch/hold.out")"
    else
        touch -d '2001-01-01 00:00:00' "$folder/tavrin.exe"
        old_time="$(stat -c %Y "$folder/tavrin.exe")"
        held_status=0
        timeout 300 wine "$setup" /S 2>/dev/null || held_status=$?
        [ "$held_status" -eq 2 ] ||
            installer_failed "with tavrin.exe in use the update ended with status $held_status, not 2"
        [ "$(stat -c %Y "$folder/tavrin.exe")" = "$old_time" ] ||
            installer_failed "with tavrin.exe in use the update still wrote it"
    fi
    wait "$hold_pid" 2>/dev/null || true
    wineserver -w
    if ! start_installed_clock; then
        installer_failed "the updated clock did not start"
    else
        run_wine "$scratch/uninstall3.log" "$folder/uninstall.exe" /S ||
            installer_failed "the uninstall while the clock ran did not end cleanly"
        clock_ended || installer_failed "the clock did not end for the uninstall"
        timeout 300 wineserver -w || true
        [ ! -e "$folder/tavrin.exe" ] || installer_failed "the uninstall while the clock ran left tavrin.exe"
    fi
    wineserver -w
    if [ $installer_status -eq 0 ]; then echo "  passed"; fi
fi

# Wait for this prefix's wine server to end by itself, so no process outlives the run.
wineserver -w
exit $status
