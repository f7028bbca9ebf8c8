#!/usr/bin/env bash
# The fuzz targets (preset "fuzz": clang 14, libFuzzer, ASan and UBSan): each runs once over
# its committed seed corpus, then all fuzz at once, each for about FUZZ_SECONDS (60 by
# default) of processor time. New inputs go to a scratch corpus; a failing input is kept in
# build-fuzz/artifacts and printed.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../lib.sh"
"$root/scripts/deps.sh" build hardening
cd "$root"
cmake --preset fuzz "${cached[@]}" >/dev/null
cmake --build --preset fuzz

seconds=${FUZZ_SECONDS:-60}
build="$root/build-fuzz"
artifacts="$build/artifacts"
scratch=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
mkdir -p "$artifacts"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

targets=(strtoint savefolder draw)
options_for() {
    options=(-max_len=12000 -timeout=10 -rss_limit_mb=2048 "-artifact_prefix=$artifacts/$1-")
    if [ -f "$root/fuzz/$1.dict" ]; then options+=("-dict=$root/fuzz/$1.dict"); fi
}

for target in "${targets[@]}"; do
    options_for "$target"
    log="$scratch/$target.log"
    echo "--- $target: seed corpus"
    if ! "$build/fuzz/fuzz_$target" "${options[@]}" -runs=0 "$root/fuzz/corpus/$target" >"$log" 2>&1; then
        cat "$log"
        exit 1
    fi
    grep -E "INITED|DONE" "$log" | tail -1
done

# The targets fuzz side by side, each single-threaded: given the targets-to-processors
# share of the wall time, each still gets about FUZZ_SECONDS of a processor.
processors=$(nproc)
wall=$(((seconds * ${#targets[@]} + processors - 1) / processors))
[ "$wall" -ge "$seconds" ] || wall=$seconds
echo "--- ${targets[*]}: fuzzing side by side for ${wall}s"
for target in "${targets[@]}"; do
    options_for "$target"
    mkdir "$scratch/$target"
    "$build/fuzz/fuzz_$target" "${options[@]}" -max_total_time="$wall" -print_final_stats=1 \
        "$scratch/$target" "$root/fuzz/corpus/$target" >"$scratch/$target.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    echo "--- $target"
    if wait "${pids[$i]}"; then
        grep -E "^#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units" "$scratch/$target.log"
    else
        grep -v -E "^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)" "$scratch/$target.log"
        status=1
    fi
done
exit $status
