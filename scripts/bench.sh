#!/usr/bin/env bash
# Builds the benchmarks and runs all of them, then prints a table of figures and ratios:
#   1. the draw against one getrandom call of the bytes a password needs (Google Benchmark);
#   2. pwbatch, which writes passwords through the draw, against pwgen -s -y (hyperfine);
#   3. the program's window against a bare Qt window under Xvfb: start-up to the window
#      mapped, resident memory once idle, click on "Generate new PW" to the message box;
#   4. a save to a local file, from the dialog's accept to the file closed on disk;
#   5. the Windows program (tarnwick.exe, MinGW-w64) against a bare Win32 window built the
#      same way, both under Wine: the figures of 3, and the exe's size;
#   6. soak: both programs driven by keyboard, 1,000 Generates then 100 Saves, resident
#      memory (and open descriptors on Linux) at fixed points (bench/soak.py); boxstall, a
#      bare Win32 window driven the same way, whose boxes under Wine now and then come up
#      blank as the program's do; and boxcache, the Qt program that shows what grew with
#      every message box.
# Usage: scripts/bench.sh [--smoke] [draw] [save] [batch] [window] [wine] [soak]
#   --smoke  tiny counts: only checks that everything builds and runs (used by CI);
#   naming parts runs only those (all six by default).
# Environment: TARNWICK_BENCH_BUILD (build folder, default build-bench),
#   TARNWICK_BENCH_ROUNDS (window runs per program, default 15),
#   TARNWICK_BENCH_APP (another build of the program to measure, a file named tarnwick).
# The raw results and the table (table.md) are left in <build folder>/results.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
build=${TARNWICK_BENCH_BUILD:-$root/build-bench}
mode=full
parts=()
for arg in "$@"; do
    case "$arg" in
    --smoke) mode=smoke ;;
    draw | save | batch | window | wine | soak) parts+=("$arg") ;;
    *)
        echo "usage: scripts/bench.sh [--smoke] [draw] [save] [batch] [window] [wine] [soak]" >&2
        exit 2
        ;;
    esac
done
[ ${#parts[@]} -gt 0 ] || parts=(draw save batch window wine soak)
want() { [[ " ${parts[*]} " == *" $1 "* ]]; }

if [ "$mode" = smoke ]; then
    draw_reps=1 draw_min_time=0.01 save_reps=1 save_min_time=0.01
    batch_count=200 batch_rounds=1
    gui_rounds=1 gui_clicks=1 gui_idle_ms=200 gui_warmup=0
    soak_counts=(4 2 4 2)
    soak_linux_counts=("${soak_counts[@]}")
else
    draw_reps=15 draw_min_time=0.05 save_reps=5 save_min_time=0.3
    batch_count=5000 batch_rounds=4
    gui_rounds=${TARNWICK_BENCH_ROUNDS:-15} gui_clicks=8 gui_idle_ms=1000 gui_warmup=1
    soak_counts=(1000 100 100 10) # Generates, a point every 100; Saves, a point every 10
    # The Linux program makes 300 Saves: the Qt save dialog's memory levels off only after
    # about 100 Saves.
    soak_linux_counts=(1000 100 300 10)
fi

"$root/scripts/deps.sh" build bench
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BUILD_APP=ON \
    -DTARNWICK_BUILD_TESTS=OFF -DTARNWICK_BUILD_BENCH=ON "${cached[@]}" >/dev/null
cmake --build "$build" --target tarnwick tarnwick_bench pwbatch barewindow guiprobe boxcache

bin="$build/bench"
# Another build of the program may be measured in its place; its file must be named
# tarnwick, since the message box takes its caption from the file name.
app=${TARNWICK_BENCH_APP:-$build/app/qt/tarnwick}
out="$build/results"
rm -rf "$out"
mkdir -p "$out/work"
cut -d" " -f1-3 /proc/loadavg >"$out/loadavg-start"

# 1. The draw beside the floor, repetitions in random order.
run_draw() {
    "$bin/tarnwick_bench" --benchmark_filter='BM_Draw|BM_Floor' \
        --benchmark_repetitions="$draw_reps" --benchmark_enable_random_interleaving=true \
        --benchmark_min_time="$draw_min_time" \
        --benchmark_out="$out/draw.json" --benchmark_out_format=json >"$out/draw.txt"
}

# 4. The save, run in a folder on the build's disk (the sync is part of the figure).
run_save() {
    (cd "$out/work" && "$bin/tarnwick_bench" --benchmark_filter='BM_Save' \
        --benchmark_repetitions="$save_reps" --benchmark_min_time="$save_min_time" \
        --benchmark_out="$out/save.json" --benchmark_out_format=json >"$out/save.txt")
}

# 2. pwbatch against pwgen, same length and count, the order swapped every round.
run_batch() {
    local length cmd lines ours theirs round
    for length in 12 100; do
        # Both must write exactly the passwords asked for.
        for cmd in "$bin/pwbatch -y" "pwgen -s -y"; do
            lines=$($cmd "$length" "$batch_count" | awk -v n="$length" 'length($0) == n' | wc -l)
            if [ "$lines" -ne "$batch_count" ]; then
                echo "bench: '$cmd $length $batch_count' did not write $batch_count passwords" >&2
                exit 1
            fi
        done
        ours="$bin/pwbatch -y $length $batch_count"
        theirs="pwgen -s -y $length $batch_count"
        for ((round = 1; round <= batch_rounds; round++)); do
            if ((round % 2)); then set -- "$ours" "$theirs"; else set -- "$theirs" "$ours"; fi
            hyperfine -N --output=pipe --style=none --runs 1 \
                --export-json "$out/batch-$length-$round.json" "$@" >/dev/null
        done
    done
}

# 3. The window against the bare window on a private desktop (tests/harness/display.py:
# Xvfb, a window manager and a session bus, as a desktop has; without a bus every Qt
# program would start dbus-launch to look for one, a process start of noise in each run).
probe() { # name, then guiprobe's own arguments
    local name=$1
    shift
    (cd "$out/work" && "$bin/guiprobe" --clicks "$gui_clicks" --idle-ms "$gui_idle_ms" "$@") \
        >>"$out/gui-$name.txt"
}
probe_tarnwick() { probe tarnwick --title "Tarnwick 2017" --box-title tarnwick -- "$app"; }
probe_bare() { probe bare --title "Bare window" --box-title barewindow -- "$bin/barewindow"; }

window_rounds() { # runs on the private display
    local round
    export QT_QPA_PLATFORM=xcb
    if ((gui_warmup)); then
        probe_tarnwick && probe_bare
        rm -f "$out"/gui-*.txt
    fi
    for ((round = 1; round <= gui_rounds; round++)); do
        if ((round % 2)); then probe_tarnwick && probe_bare; else probe_bare && probe_tarnwick; fi
    done
}

run_window() {
    export out bin app gui_clicks gui_idle_ms gui_warmup gui_rounds
    export -f probe probe_tarnwick probe_bare window_rounds
    PYTHONPATH="$root/tests" /usr/bin/python3 -m harness.display --logs "$out/display" \
        -- bash -c window_rounds
}

# The Windows programs, cross-built in a folder of their own.
build_wine() {
    win="$build-win32"
    "$root/scripts/deps.sh" windows win32
    # The program as it is released: the win32 thread model.
    configure_win32_program "$root" "$win" -DTARNWICK_BUILD_BENCH=ON "${cached[@]}"
    cmake --build "$win" -j2 --target tarnwick barewindow_win32 boxstall_win32
}

# 5. The Windows programs under Wine.
run_wine() {
    build_wine
    stat -c %s "$win/app/win32/tarnwick.exe" >"$out/wine-size"
    PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$root/bench/wine_window.py" "$bin/guiprobe" \
        "$win/app/win32/tarnwick.exe" "$win/bench/barewindow_win32.exe" "$out" \
        "$gui_rounds" "$gui_clicks" "$gui_idle_ms" "$gui_warmup"
}

# 6. Both programs held under load by keyboard, then the Qt message boxes alone, with the
# button's icon made per box and shared (bench/boxcache.cpp).
run_soak() {
    "$root/scripts/deps.sh" e2e
    build_wine
    local py=(env PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$root/bench/soak.py")
    "${py[@]}" "$app" "$out/soak-linux.json" "${soak_linux_counts[@]}"
    "${py[@]}" --wine "$win/app/win32/tarnwick.exe" "$out/soak-wine.json" "${soak_counts[@]}"
    "${py[@]}" --wine --title "Box stall" --box-title boxstall --no-tab \
        "$win/bench/boxstall_win32.exe" "$out/soak-boxstall.json" "${soak_counts[@]:0:2}" 0 1
    export out bin boxes=${soak_counts[0]} every=${soak_counts[1]}
    export -f boxcache_runs
    PYTHONPATH="$root/tests" /usr/bin/python3 -m harness.display -- bash -c boxcache_runs
}
boxcache_runs() { # runs on the private display
    export QT_QPA_PLATFORM=xcb
    "$bin/boxcache" "$boxes" "$every" >"$out/boxcache.txt"
    "$bin/boxcache" --shared-icon "$boxes" "$every" >"$out/boxcache-shared.txt"
}

for part in "${parts[@]}"; do
    echo "--- $part (${SECONDS}s)"
    "run_$part"
done

cut -d" " -f1-3 /proc/loadavg >"$out/loadavg-end"
report_args=()
[ "$mode" = full ] || report_args=(--smoke)
python3 "$root/bench/report.py" "${report_args[@]}" "$out" | tee "$out/table.md"
