#!/bin/sh
# systemd-sleep runs this before the suspend ("pre") and after the resume ("post"), before
# logind tells the programs of the resume. After the resume it marks the time and, when a case
# asked for it, sets the clock forward as a longer sleep would have: the kernel itself sets the
# wall clock forward by the time slept, at the same point, and programs see nothing else of it.
dir=/run/tavrin-suspend
case "$1" in
pre)
    date +%s.%N >"$dir/suspending"
    ;;
post)
    if [ -s "$dir/step-to" ]; then
        date -s "@$(cat "$dir/step-to")" >/dev/null
        rm -f "$dir/step-to"
    fi
    # A case may ask for slow resume hooks, as other packages' hooks can be: logind then tells
    # of the resume that much later.
    if [ -s "$dir/post-delay" ]; then
        sleep "$(cat "$dir/post-delay")"
        rm -f "$dir/post-delay"
    fi
    date +%s.%N >"$dir/resumed"
    ;;
esac
exit 0
