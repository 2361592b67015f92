#!/usr/bin/env bash
# Usage: bench/run.sh <path to tavrin executable> [options]   (options: bench/run.sh x --help)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# The bench needs the distribution's python3 with its python3-xlib.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
exec "$python" "$here/clock_bench.py" "$@"
