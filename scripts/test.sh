#!/usr/bin/env bash
# Builds Tarnwick and runs every test: each stage in scripts/stages, in order, stopping at
# the first that fails. Name stages to run only those, e.g. scripts/test.sh main. Each
# stage's time is printed when it ends, and all of them at the end, with how busy the
# machine's processors were meanwhile (all processes, not only the stage's).
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
stages=()
if [ $# -gt 0 ]; then
    for name in "$@"; do stages+=("$root"/scripts/stages/*-"$name".sh); done
else
    stages=("$root"/scripts/stages/*.sh)
fi
# Busy and total processor time so far, in clock ticks, from the first line of /proc/stat.
cpu_ticks() {
    local _ user nice system idle iowait irq softirq steal
    read -r _ user nice system idle iowait irq softirq steal _ </proc/stat
    echo "$((user + nice + system + irq + softirq + steal)) $((user + nice + system + idle + iowait + irq + softirq + steal))"
}
times=()
start=$SECONDS
for stage in "${stages[@]}"; do
    name=$(basename "$stage" .sh)
    echo "=== $name"
    began=$SECONDS
    read -r busy0 all0 < <(cpu_ticks)
    status=0
    bash "$stage" || status=$?
    elapsed=$((SECONDS - began))
    read -r busy1 all1 < <(cpu_ticks)
    busy=$(((busy1 - busy0) * 100 / (all1 - all0 > 0 ? all1 - all0 : 1)))
    times+=("$(printf '%-12s %4ds  processors %3d%% busy' "${name#*-}" "$elapsed" "$busy")")
    if [ $status -ne 0 ]; then
        echo "=== $name failed after ${elapsed}s (load $(cut -d' ' -f1-3 /proc/loadavg))" >&2
        exit $status
    fi
    echo "=== $name passed in ${elapsed}s"
done
printf '%s\n' "${times[@]}"
echo "stages: ${#stages[@]} passed, 0 failed, in $((SECONDS - start))s (load $(cut -d' ' -f1-3 /proc/loadavg))"
