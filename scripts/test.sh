#!/usr/bin/env bash
# Builds Tarnwick and runs every test: each stage in scripts/stages, in order, stopping at
# the first that fails. Name stages to run only those, e.g. scripts/test.sh main. Each
# stage's time is printed when it ends, and all of them at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TARNWICK_ROOT="$root"
stages=()
if [ $# -gt 0 ]; then
    for name in "$@"; do stages+=("$root"/scripts/stages/*-"$name".sh); done
else
    stages=("$root"/scripts/stages/*.sh)
fi
times=()
start=$SECONDS
for stage in "${stages[@]}"; do
    name=$(basename "$stage" .sh)
    echo "=== $name"
    began=$SECONDS
    status=0
    bash "$stage" || status=$?
    elapsed=$((SECONDS - began))
    times+=("$(printf '%-12s %4ds' "${name#*-}" "$elapsed")")
    if [ $status -ne 0 ]; then
        echo "=== $name failed after ${elapsed}s (load $(cut -d' ' -f1-3 /proc/loadavg))" >&2
        exit $status
    fi
    echo "=== $name passed in ${elapsed}s"
done
printf '%s\n' "${times[@]}"
echo "stages: ${#stages[@]} passed, 0 failed, in $((SECONDS - start))s (load $(cut -d' ' -f1-3 /proc/loadavg))"
