#!/usr/bin/env bash
# The fuzz targets (preset "fuzz": clang 14, libFuzzer, ASan and UBSan): each runs once over
# its committed seed corpus, then fuzzes for FUZZ_SECONDS (60 by default). New inputs go to
# a scratch corpus; a failing input is kept in build-fuzz/artifacts and printed.
set -euo pipefail
root=${TARNWICK_ROOT:?}
"$root/scripts/deps.sh" build hardening
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

seconds=${FUZZ_SECONDS:-60}
build="$root/build-fuzz"
artifacts="$build/artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$artifacts"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

for target in strtoint savefolder draw; do
    bin="$build/fuzz/fuzz_$target"
    seeds="$root/fuzz/corpus/$target"
    options=(-max_len=12000 -timeout=10 -rss_limit_mb=2048 "-artifact_prefix=$artifacts/$target-")
    [ -f "$root/fuzz/$target.dict" ] && options+=("-dict=$root/fuzz/$target.dict")
    log="$scratch/$target.log"

    echo "--- $target: seed corpus"
    if ! "$bin" "${options[@]}" -runs=0 "$seeds" >"$log" 2>&1; then
        cat "$log"
        exit 1
    fi
    grep -E "INITED|DONE" "$log" | tail -1

    echo "--- $target: ${seconds}s of fuzzing"
    mkdir "$scratch/$target"
    if ! "$bin" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
        "$scratch/$target" "$seeds" >"$log" 2>&1; then
        grep -v -E "^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)" "$log"
        exit 1
    fi
    grep -E "^#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units" "$log"
done
