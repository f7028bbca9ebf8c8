#!/usr/bin/env python3
"""Turns the raw results of scripts/bench.sh into a Markdown table of figures and ratios.

Usage: report.py [--smoke] RESULTS_DIR. Reads draw.json and save.json (Google Benchmark),
batch-<length>-<round>.json (hyperfine), gui-<program>.txt and gui-wine-<program>.txt
(guiprobe lines), wine-size (the Windows program's size in bytes), soak-<program>.json
(bench/soak.py) and boxcache*.txt (bench/boxcache).
Targets are reported as met or missed; the exit code never depends on them.
Each table names the commit it was measured on and the day of the run, so that a table
copied into docs/benchmarks.md says what it is of."""

import datetime
import glob
import json
import os
import platform
import re
import statistics
import subprocess
import sys


# Set for a smoke run, whose tiny counts make every verdict meaningless.
SMOKE = False


def verdict(ok):
    return "not judged in a smoke run" if SMOKE else ("**met**" if ok else "**missed**")


def median(values):
    return statistics.median(values) if values else float("nan")


def google_benchmark(path):
    """Per benchmark name: the list of its repetitions' entries."""
    runs = {}
    with open(path) as f:
        for bm in json.load(f)["benchmarks"]:
            if bm.get("run_type") == "iteration" and not bm.get("error_occurred"):
                runs.setdefault(bm["run_name"], []).append(bm)
    return runs


def draw_section(out, results):
    runs = google_benchmark(os.path.join(results, "draw.json"))
    reps = max((len(v) for v in runs.values()), default=0)
    out.append(f"### 1. The draw against the floor (median of {reps} repetitions)\n")
    out.append("Passwords per second; the floor is one `getrandom` call of as many bytes as "
               "the password has characters. Rates from CPU time; the wall-clock ratio is "
               "context.\n")
    out.append("| length | specials | draw (pw/s) | floor (pw/s) | ratio | ratio (wall) |")
    out.append("|---:|:---:|---:|---:|---:|---:|")
    target = None
    for length in (8, 12, 100):
        floor = runs.get(f"BM_Floor/len:{length}", [])
        floor_rate = median([b["items_per_second"] for b in floor])
        floor_ns = median([b["real_time"] for b in floor])
        for special in (0, 1):
            draw = runs.get(f"BM_Draw/len:{length}/special:{special}", [])
            rate = median([b["items_per_second"] for b in draw])
            wall = floor_ns / median([b["real_time"] for b in draw]) if draw else float("nan")
            ratio = rate / floor_rate
            if length == 100:
                target = ratio if target is None else min(target, ratio)
            out.append(f"| {length} | {'yes' if special else 'no'} | {rate:,.0f} | "
                       f"{floor_rate:,.0f} | {ratio:.2f} | {wall:.2f} |")
    out.append(f"\nTarget at length 100: at least 0.70 of the floor. Worst ratio "
               f"{target:.2f}: {verdict(target >= 0.7)}.\n")


def batch_section(out, results):
    out.append("### 2. pwbatch against `pwgen -s -y` (hyperfine, runs interleaved)\n")
    out.append("| length | count | pwbatch (ms) | pwgen (ms) | pwbatch (pw/s) | pwgen (pw/s) "
               "| ratio |")
    out.append("|---:|---:|---:|---:|---:|---:|---:|")
    target = None
    lengths = sorted({int(re.match(r"batch-(\d+)-", os.path.basename(p)).group(1))
                      for p in glob.glob(os.path.join(results, "batch-*-*.json"))})
    runs = 0
    for length in lengths:
        times = {"pwbatch": [], "pwgen": []}
        count = 0
        for path in glob.glob(os.path.join(results, f"batch-{length}-*.json")):
            with open(path) as f:
                for result in json.load(f)["results"]:
                    words = result["command"].split()
                    name = "pwgen" if os.path.basename(words[0]) == "pwgen" else "pwbatch"
                    count = int(words[-1])
                    times[name] += result["times"]
        runs = len(times["pwgen"])
        ours, theirs = median(times["pwbatch"]), median(times["pwgen"])
        ratio = theirs / ours
        if length == 100:
            target = ratio
        out.append(f"| {length} | {count} | {ours * 1000:.1f} | {theirs * 1000:.1f} | "
                   f"{count / ours:,.0f} | {count / theirs:,.0f} | {ratio:.1f} |")
    out.append(f"\nMedian of {runs} runs each, process start included. Target at length 100: "
               "at least 20 times pwgen's rate. " +
               (f"Ratio {target:.1f}: {verdict(target >= 20)}.\n"
                if target is not None else "Not run.\n"))


def figures(text):
    """A guiprobe list of figures: comma-separated, or "-" for none."""
    return [] if text == "-" else [float(c) for c in text.split(",")]


def gui_runs(path):
    runs = []
    with open(path) as f:
        for line in f:
            fields = dict(item.split("=", 1) for item in line.split())
            runs.append({"startup": float(fields["startup_ms"]),
                         "startup_cpu": float(fields["startup_cpu_ms"]),
                         "rss": int(fields["rss_kb"]) / 1024,
                         "pss": int(fields["pss_kb"]) / 1024,
                         "clicks": figures(fields["clicks_ms"]),
                         "clicks_cpu": figures(fields["clicks_cpu_ms"])})
    return runs


def gui_section(out, results):
    gui_table(out, results, "", "### 3. The program against a bare Qt window (Xvfb + openbox")


def wine_section(out, results):
    gui_table(out, results, "wine-",
              "### 5. The Windows program against a bare Win32 window (Wine, Xvfb + openbox")
    with open(os.path.join(results, "wine-size")) as f:
        size = int(f.read().split()[0])
    out.append("| file | size (KiB) | target |")
    out.append("|---|---:|---|")
    out.append(f"| `tarnwick.exe`, stripped, statically linked | {size / 1024:.0f} | "
               f"< 512: {verdict(size < 512 * 1024)} |")
    out.append("")


def gui_table(out, results, prefix, heading):
    ours = gui_runs(os.path.join(results, f"gui-{prefix}tarnwick.txt"))
    bare = gui_runs(os.path.join(results, f"gui-{prefix}bare.txt"))
    clicks = len(ours[0]["clicks"]) if ours else 0
    out.append(f"{heading}, {len(ours)} runs each, interleaved, medians)\n")
    out.append("Each run of the program is paired with the bare window's run of the same round; "
               "the paired ratio is the median over the rounds of the program's figure "
               "divided by the bare window's, which cancels the load drifting between rounds. "
               "Targets are judged on it.\n")
    out.append("| figure | tarnwick | bare window | ratio of medians | paired ratio | target |")
    out.append("|---|---:|---:|---:|---:|---|")

    def row(label, key, unit_format, limit=None, pick=None):
        pick = pick or (lambda run: [run[key]])
        a = median([v for run in ours for v in pick(run)])
        b = median([v for run in bare for v in pick(run)])
        paired = median([median(pick(o)) / median(pick(p)) for o, p in zip(ours, bare)
                         if pick(o) and pick(p)])
        judged = "context" if limit is None else f"≤ {limit:.2f}: {verdict(paired <= limit)}"
        out.append(f"| {label} | {unit_format.format(a)} | {unit_format.format(b)} | "
                   f"{a / b:.2f} | {paired:.2f} | {judged} |")

    row("start-up: exec to main window mapped (ms)", "startup", "{:.0f}", 1.10)
    row("CPU time of the program up to that moment (ms)", "startup_cpu", "{:.0f}")
    row("resident memory 1 s after the window is up, VmRSS (MiB)", "rss", "{:.1f}", 1.10)
    row("proportional set size at the same moment, PSS (MiB)", "pss", "{:.1f}")
    if clicks:
        row(f"click on the button to message box mapped, all {clicks} clicks a run (ms)",
            "clicks", "{:.1f}", 1.10, pick=lambda run: run["clicks"])
        row("the same, first click of a run only (ms)", "clicks", "{:.1f}",
            pick=lambda run: run["clicks"][:1])
        row("CPU time of the program per click, up to the box mapped (ms)", "clicks_cpu",
            "{:.1f}", pick=lambda run: run["clicks_cpu"])
    out.append("")


def save_section(out, results):
    runs = google_benchmark(os.path.join(results, "save.json")).get("BM_Save/real_time", [])
    ms = median([b["real_time"] for b in runs])
    iterations = sum(b["iterations"] for b in runs)
    out.append("### 4. Save Password to a local file\n")
    out.append("| figure | milliseconds |")
    out.append("|---|---:|")
    out.append(f"| from the dialog's accept to the file closed on disk, both files synced "
               f"(median of {len(runs)} repetitions, {iterations} saves) | {ms:.2f} |")
    out.append("\nThe dialog is replaced by a chooser that returns its file at once; the "
               "figure is `savePassword` writing the remembered-folder file and the password "
               "file, each with `fsync`.\n")


def growth(points, phase, warm_up=10):
    """Resident memory of one phase: at the end of the warm-up (the first tenth of the
    commands, or another share), at the end, and the growth per 100 commands in between,
    in KiB."""
    points = [p for p in points if p["phase"] == phase]
    last = points[-1]
    warm = next(p for p in points if p["count"] >= max(last["count"] // warm_up, 1))
    per100 = (last["rss_kib"] - warm["rss_kib"]) * 100 / (last["count"] - warm["count"])
    return warm, last, per100


def soak_section(out, results):
    out.append("### 6. Load held: 1,000 Generates, then 300 Saves (Linux) or 100 (Windows), "
               "by keyboard\n")
    out.append("Resident memory (VmRSS) of each program after the warm-up (the first tenth of "
               "the commands) and at the end, and the growth per 100 commands in between; "
               "also the growth per 100 after the first third, past the save dialog's own "
               "warm-up on Linux (docs/benchmarks.md). "
               "Open descriptors of the Linux program at the start and at the end.\n")
    out.append("| program | command | count | VmRSS after warm-up (KiB) | at the end (KiB) "
               "| growth per 100 (KiB) | target ≤ 10 | after the first third | open descriptors |")
    out.append("|---|---|---:|---:|---:|---:|---|---:|---|")
    clicked = {}
    for name, label in (("linux", "Linux (Qt, X11)"), ("wine", "Windows (Wine)")):
        with open(os.path.join(results, f"soak-{name}.json")) as f:
            soak = json.load(f)
        points = soak["points"]
        if name == "wine":
            clicked[f"`tarnwick.exe` ({label})"] = soak["boxes_clicked"]
        for phase, command in (("generate", "Generate"), ("save", "Save")):
            warm, last, per100 = growth(points, phase)
            later = growth(points, phase, warm_up=3)[2]
            fds = (f"{points[0]['fds']} → {last['fds']}" if last["fds"] is not None else
                   "not read; Wine counts no GDI or USER objects (`GetGuiResources`)")
            out.append(f"| {label} | {command} | {last['count']} | {warm['rss_kib']:,} | "
                       f"{last['rss_kib']:,} | {per100:+.1f} | {verdict(per100 <= 10)} | "
                       f"{later:+.1f} | {fds} |")
    out.append("")
    with open(os.path.join(results, "soak-boxstall.json")) as f:
        bare = json.load(f)
    generates = max(p["count"] for p in bare["points"] if p["phase"] == "generate")
    clicked[f"`boxstall_win32.exe` (a bare window, {generates} boxes)"] = bare["boxes_clicked"]
    out.append("Boxes that came up blank and without the window manager's focus, brought "
               "forward by a click on their title (a fault of Wine 8 that the bare "
               "`bench/boxstall_win32.cpp` shows as well): "
               + ", ".join(f"{label} {n}" for label, n in clicked.items()) + ".\n")
    rows = []
    for name, label in (("boxcache", "an icon per box (Qt's default)"),
                        ("boxcache-shared", "one shared icon")):
        with open(os.path.join(results, f"{name}.txt")) as f:
            lines = [line.split() for line in f if line[:1].isdigit()]
        first = next(line for line in lines if int(line[0]) >= int(lines[-1][0]) // 10)
        span = int(lines[-1][0]) - int(first[0])
        rows.append(f"| {label} | {lines[-1][0]} | "
                    f"{(int(lines[-1][1]) - int(first[1])) * 100 / span:+.1f} | "
                    f"{(int(lines[-1][2]) - int(first[2])) * 100 / span:+.1f} |")
    out.append("`boxcache`: Qt message boxes alone, made, drawn and destroyed one after another, "
               "the OK button's icon made per box or shared; growth per 100 boxes after the "
               "first tenth.\n")
    out.append("| OK button | boxes | heap in use (KiB) | VmRSS (KiB) |")
    out.append("|---|---:|---:|---:|")
    out.extend(rows)
    out.append("")


def machine(results):
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            model = next(line.split(":", 1)[1].strip() for line in f
                         if line.startswith("model name"))
    except (OSError, StopIteration):
        pass
    loads = []
    for name in ("loadavg-start", "loadavg-end"):
        try:
            with open(os.path.join(results, name)) as f:
                loads.append(f.read().split()[0])
        except OSError:
            loads.append("?")
    return (f"Machine: {os.cpu_count()} × {model}, Linux {platform.release()}, "
            f"load average {loads[0]} at the start and {loads[1]} at the end.\n")


def git(*args):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    return subprocess.run(["git", "-C", root, *args], capture_output=True, text=True,
                          check=True).stdout.strip()


def provenance():
    """The commit measured (with its own date, and whether the tree had uncommitted
    changes) and the day of the run: today, or SOURCE_DATE_EPOCH's day when it is set."""
    try:
        commit = f"`{git('rev-parse', '--short=12', 'HEAD')}` of {git('log', '-1', '--format=%cs')}"
        if git("status", "--porcelain", "--untracked-files=no"):
            commit += ", with uncommitted changes"
    except (OSError, subprocess.CalledProcessError):
        commit = "unknown (no Git checkout)"
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    day = (datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc) if epoch
           else datetime.datetime.now(datetime.timezone.utc))
    return f"Commit {commit}; run on {day:%Y-%m-%d}."


def main():
    global SMOKE
    SMOKE = "--smoke" in sys.argv[1:]
    results = [arg for arg in sys.argv[1:] if arg != "--smoke"][0]
    made = provenance()
    out = ["## Tarnwick benchmarks\n", machine(results), made + "\n"]
    if SMOKE:
        out.append("**Smoke run with tiny counts: it shows that everything builds and runs; "
                   "its figures say nothing about speed.**\n")
    for section in (draw_section, batch_section, gui_section, save_section, wine_section,
                    soak_section):
        start = len(out)
        try:
            section(out, results)
        except (OSError, KeyError, ValueError, ZeroDivisionError, IndexError,
                StopIteration) as e:
            out.append(f"({section.__name__.split('_')[0]}: no results: {e})\n")
        # Under the section's heading, for a table copied on its own.
        if len(out) > start and out[start].startswith("###"):
            out.insert(start + 1, made + "\n")
    print("\n".join(out))


if __name__ == "__main__":
    main()
