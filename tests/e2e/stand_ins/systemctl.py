#!/usr/bin/python3
"""Stands in for systemctl: appends its arguments, one JSON line each run, to $TAVRIN_SYSTEMCTL_LOG
and ends with $TAVRIN_SYSTEMCTL_STATUS (0 when unset), as a user manager that took, or refused,
what it was told would."""

import json
import os
import sys
import time

with open(os.environ["TAVRIN_SYSTEMCTL_LOG"], "a", encoding="utf-8") as log:
    log.write(json.dumps({"argv": sys.argv[1:], "time": time.time()}) + "\n")
sys.exit(int(os.environ.get("TAVRIN_SYSTEMCTL_STATUS") or 0))
