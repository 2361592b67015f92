#!/usr/bin/env bash
# The long run of the message fuzzer: several million messages over a few seeds.
# Usage: scripts/fuzz_dispatch.sh [build folder] [messages per seed]
set -euo pipefail
build="${1:-build}"
count="${2:-2000000}"
for seed in 1 2 3; do
    "$build/tests/tavrin_fuzz" "$count" "$seed"
done
