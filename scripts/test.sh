#!/usr/bin/env bash
# Builds Tarnwick and runs every test: each stage in scripts/stages, in order.
# Name stages to run only those, e.g. scripts/test.sh main.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TARNWICK_ROOT="$root"
stages=()
if [ $# -gt 0 ]; then
    for name in "$@"; do stages+=("$root"/scripts/stages/*-"$name".sh); done
else
    stages=("$root"/scripts/stages/*.sh)
fi
for stage in "${stages[@]}"; do
    echo "=== $(basename "$stage" .sh)"
    bash "$stage"
done
echo "stages: ${#stages[@]} passed, 0 failed"
