#!/bin/sh
# Runs in the guest at boot, from the test's own disk: the cases, then their results written as
# a tar archive onto the third disk, then the guest powers off.
mkdir -p /results /run/tavrin-suspend
cases="$(sed -n 's/.*tavrin\.cases=\([^ ]*\).*/\1/p' /proc/cmdline | tr ',' ' ')"
# shellcheck disable=SC2086
python3 /opt/tavrin/guest_runner.py $cases >/results/runner.log 2>&1
echo "$?" >/results/status
journalctl -b --no-pager >/results/journal.txt 2>&1 || true
dmesg >/results/dmesg.txt 2>&1 || true
tar -cf /dev/vdc -C /results .
sync
systemctl poweroff
