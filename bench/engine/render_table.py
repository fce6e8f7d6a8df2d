#!/usr/bin/env python3
"""Runs the render benchmark and XaoS several times and prints the table of
minimum and median times: every frame with guessing off and on at each worker
count, the speed-up over one worker, what guessing gains, the workers' idle
share, and XaoS rendering the default view beside ours.

    bench/engine/render_table.py [--runs 3] [--build build] [--threads 1,2,4,8]
                                 [--filter REGEX] [--no-xaos] [--processes [REGEX]]

With --processes it also sets the pool against what this machine gives the
same work with no sharing at all: as many processes at once as the pool has
workers, each rendering the frame with one worker. On a virtual machine whose
processors slow down when all of them are busy, that, and not eight times
one worker alone, is the most any hand-out of work could reach.

XaoS (the distribution's package "xaos") renders xaos/default.xpf, our default
view, once, and xaos/frames.xaf, the same view and ten more frames each moved a
little, with every frame calculated whole:

    QT_QPA_PLATFORM=offscreen xaos -render xaos/frames.xaf -size 1024x768 \\
        -renderframerate 1 -basename OUT -threads T -alwaysrecalc

On a machine that other work keeps busy, run the whole table at a real-time
priority, which the benchmark's workers and XaoS inherit, so that both have
the processors to themselves (the queued column shows what they still
waited):

    chrt -f 1 bench/engine/render_table.py --runs 3

One frame takes (time of frames.xaf - time of default.xpf) / 10, which leaves
out its start-up but includes writing each frame as a PNG file. When perf is
at hand, the share of XaoS's processor time spent in libpng and zlib gives the
time of the PNG files, and the calculation alone is the rest.
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def run_bench(binary, threads, pattern, copies=None):
    """Rows of one run of the benchmark; with `copies`, that many runs at
    once, one list of rows each."""
    outs = [tempfile.NamedTemporaryFile(suffix=".json") for _ in range(copies or 1)]
    processes = []
    for out in outs:
        command = [binary, "--threads=" + threads, "--benchmark_out=" + out.name,
                   "--benchmark_out_format=json"]
        if pattern:
            command.append("--benchmark_filter=" + pattern)
        processes.append(subprocess.Popen(command, stdout=subprocess.DEVNULL))
    results = []
    for process, out in zip(processes, outs):
        if process.wait() != 0:
            raise subprocess.CalledProcessError(process.returncode, binary)
        with open(out.name) as f:
            results.append(rows_of(json.load(f)))
        out.close()
    return results if copies else results[0]


def rows_of(report):
    # Every repetition of a row is one run of it.
    rows = {}
    for b in report["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration":
            continue
        name = b["name"].split("/min_time")[0].split("/manual_time")[0]
        rows.setdefault(name, []).append({
            "ms": b["real_time"], "idle": b.get("idle", 0.0), "queued": b.get("queued", 0.0),
            "computed": b.get("computed", 0),
            "guessed": b.get("guessed", 0), "limit": b.get("limit", 0)})
    return rows


def xaos_seconds(script, threads, folder):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
               XDG_RUNTIME_DIR=os.environ.get("XDG_RUNTIME_DIR", folder))
    command = ["xaos", "-render", os.path.join(HERE, "xaos", script), "-size", "1024x768",
               "-renderframerate", "1", "-basename", os.path.join(folder, "frame"),
               "-threads", str(threads), "-alwaysrecalc"]
    start = time.monotonic()
    subprocess.run(command, check=True, env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.monotonic() - start, command, env


def png_share(command, env, folder):
    """The share of XaoS's processor time spent in libpng and zlib, or None."""
    if not shutil.which("perf"):
        return None
    data = os.path.join(folder, "perf.data")
    subprocess.run(["perf", "record", "-q", "-F", "5000", "-o", data, "--"] + command,
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    report = subprocess.run(["perf", "report", "-i", data, "--sort", "dso", "--stdio"],
                            capture_output=True, text=True).stdout
    share = 0.0
    for line in report.splitlines():
        m = re.match(r"\s*([\d.]+)%\s+(\S+)", line)
        if m and ("libpng" in m.group(2) or "libz" in m.group(2)):
            share += float(m.group(1)) / 100
    return share


def xaos_frame(threads, runs):
    """Per-frame seconds of XaoS, with and without its PNG files."""
    frames, calc = [], []
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(runs):
            one, _, _ = xaos_seconds("default.xpf", threads, folder)
            eleven, command, env = xaos_seconds("frames.xaf", threads, folder)
            frames.append((eleven - one) / 10)
        share = png_share(command, env, folder)
        if share is not None:
            # Processor time of the eleven-frame run, split by perf; eleven
            # PNG files were written.
            start = os.times()
            subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            end = os.times()
            cpu = (end.children_user - start.children_user) + (end.children_system -
                                                               start.children_system)
            png = share * cpu / 11
            calc = [f - png for f in frames]
    return frames, calc


def against_processes(binary, frames, workers, runs, pattern):
    """The pool against what the machine gives the same work without any
    sharing: as many processes at once as the pool has workers, each
    rendering the frame with one worker. Each run renders the frame with one
    worker alone, then with the pool, then in the processes, so that the
    three see the machine in the same state."""
    print("\nAgainst %d processes at once, each rendering the frame with one worker (frames of "
          "at least 100 ms; %d runs): speed-up of the pool, one worker alone over the pool; "
          "of the processes, %d times one worker alone over their mean time, what %d workers "
          "would reach if the machine's processors were the only limit." %
          (workers, runs, workers, workers))
    header = "frame     mode     |  alone ms  pool ms  processes ms |  pool min  median | processes min  median"
    print(header)
    print("-" * len(header))
    for frame in frames:
        for mode in ("noguess", "guess"):
            if not re.search(pattern, "%s/%s" % (frame, mode)):
                continue
            pool, processes, lines = [], [], []
            for _ in range(runs):
                one = run_bench(binary, "1", "^%s/%s/1/" % (frame, mode))
                if not one:
                    break
                alone = statistics.median(r["ms"] for results in one.values() for r in results)
                if alone < 100:
                    break
                many = run_bench(binary, str(workers), "^%s/%s/%d/" % (frame, mode, workers))
                pooled = statistics.median(r["ms"] for results in many.values() for r in results)
                copies = run_bench(binary, "1", "^%s/%s/1/" % (frame, mode), copies=workers)
                mean = statistics.mean(r["ms"] for rows in copies for results in rows.values()
                                       for r in results)
                pool.append(alone / pooled)
                processes.append(workers * alone / mean)
                lines.append((alone, pooled, mean))
            if not pool:
                continue
            alone, pooled, mean = lines[len(lines) // 2]
            print("%-9s %-8s | %9.1f %8.1f %13.1f | %8.2fx %6.2fx | %12.2fx %6.2fx" %
                  (frame, mode, alone, pooled, mean, min(pool), statistics.median(pool),
                   min(processes), statistics.median(processes)))


def fmt(values):
    return "%8.1f %8.1f" % (min(values), statistics.median(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--build", default="build")
    parser.add_argument("--threads", default="1,2,4,8")
    parser.add_argument("--filter", default="")
    parser.add_argument("--no-xaos", action="store_true")
    parser.add_argument("--processes", nargs="?", const=".", metavar="REGEX",
                        help="also compare the pool with one-worker processes run at once, "
                             "on the frame/mode rows the expression matches (all without one)")
    args = parser.parse_args()
    binary = os.path.join(args.build, "bench", "engine_render_bench")
    workers = [int(t) for t in args.threads.split(",")]

    print("load average before: %s" % open("/proc/loadavg").read().split()[0:3])
    rows = {}
    for _ in range(args.runs):
        for name, results in run_bench(binary, args.threads, args.filter).items():
            rows.setdefault(name, []).extend(results)
    print("load average after:  %s" % open("/proc/loadavg").read().split()[0:3])
    frames = []
    for name in rows:
        frame = name.split("/")[0]
        if frame not in frames and not name.startswith(("direct/", "mpfr/")):
            frames.append(frame)

    def times(row):
        return [r["ms"] for r in rows.get(row, [])]

    print("\nTimes in ms, min and median of the runs (%d runs of the benchmark; frames of "
          "milliseconds repeat within each); idle: the share of the workers' time spent "
          "waiting for work (median); queued: the share spent waiting for a processor, which "
          "only a busy machine causes (largest); gain: no guessing over guessing (medians); "
          "speed-up: one worker over this many (medians)." % args.runs)
    header = ("frame     limit  workers |  noguess min   median  idle  speed-up |"
              "  guess min   median  idle  speed-up |  gain | queued")
    print(header)
    print("-" * len(header))
    for frame in frames:
        for t in workers:
            cells = []
            queued = 0.0
            for mode in ("noguess", "guess"):
                row = "%s/%s/%d" % (frame, mode, t)
                one = "%s/%s/%d" % (frame, mode, workers[0])
                if not times(row):
                    cells.append("%35s" % "")
                    continue
                idle = statistics.median([r["idle"] for r in rows[row]])
                queued = max([queued] + [r["queued"] for r in rows[row]])
                speedup = statistics.median(times(one)) / statistics.median(times(row))
                cells.append("%s %5.1f%% %8.2fx" % (fmt(times(row)), 100 * idle, speedup))
            noguess = times("%s/noguess/%d" % (frame, t))
            guess = times("%s/guess/%d" % (frame, t))
            gain = statistics.median(noguess) / statistics.median(guess) if noguess and guess else 0
            limit = next((rows[r][0].get("limit", 0) for r in ("%s/noguess/%d" % (frame, t),
                                                              "%s/guess/%d" % (frame, t))
                          if r in rows), 0)
            print("%-9s %5d %8d | %s | %s | %5.2fx | %5.1f%%" % (frame, limit, t, cells[0], cells[1],
                                                                gain, 100 * queued))

    if args.processes:
        against_processes(binary, frames, workers[-1], args.runs, args.processes)

    if args.no_xaos or not shutil.which("xaos"):
        return
    print("\nXaoS, the default view at 1024x768, 1000 iterations, per frame in ms "
          "(min, median of %d):" % args.runs)
    ours = times("default/guess/%d" % workers[-1])
    for threads in (1, workers[-1]):
        frames_s, calc_s = xaos_frame(threads, args.runs)
        line = "  %d thread(s): %s with its PNG file" % (threads, fmt([1000 * f for f in frames_s]))
        if calc_s:
            line += ", %s calculating" % fmt([1000 * c for c in calc_s])
        if ours:
            median_ours = statistics.median(ours)
            line += "; ours (guessing, %d workers) %.1f ms: %.1fx, %.1fx" % (
                workers[-1], median_ours, 1000 * statistics.median(frames_s) / median_ours,
                (1000 * statistics.median(calc_s) / median_ours) if calc_s else 0)
        print(line)


if __name__ == "__main__":
    sys.exit(main())
