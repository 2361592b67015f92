#!/usr/bin/env bash
# Kills Tavrin at random moments while its page saves, many more times than `make test` does, and
# checks tavrin.ini after every kill.
# Usage: bench/crash_safety.sh [rounds (default 2000)]   Environment: TAVRIN_EXE (default build/tavrin).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
export TAVRIN_CRASH_ROUNDS="${1:-2000}"
# All the rounds asked for, however long they take (the suite stops its run early).
export TAVRIN_CRASH_SECONDS="${TAVRIN_CRASH_SECONDS:-86400}"
export TAVRIN_EXE="${TAVRIN_EXE:-$here/build/tavrin}"
export TAVRIN_SOURCE="$here"
exec python3 "$here/tests/e2e/test_crash_safety.py" -v
