#!/usr/bin/env python3
"""Runs the render benchmark of two builds in turn, several times, and prints
their minimum and median times side by side, row by row: a change measured
against the build before it on the same machine at the same moment.

    bench/engine/compare_builds.py BEFORE_BUILD AFTER_BUILD [--runs 5]
                                   [--threads 1,2,4,8] [--filter REGEX]

Run it at a real-time priority on a machine that other work keeps busy:

    chrt -f 1 bench/engine/compare_builds.py /tmp/before/build build --runs 5
"""
import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_table import run_bench  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--threads", default="1,2,4,8")
    parser.add_argument("--filter", default="")
    args = parser.parse_args()
    builds = [args.before, args.after]
    rows = [{}, {}]
    for _ in range(args.runs):
        # In turn, so that a busy spell of the machine falls on both.
        for i, build in enumerate(builds):
            binary = os.path.join(build, "bench", "engine_render_bench")
            for name, results in run_bench(binary, args.threads, args.filter).items():
                rows[i].setdefault(name, []).extend(results)
    print("load average after: %s" % open("/proc/loadavg").read().split()[0:3])
    print("Times in ms (%d runs of each build); idle: the workers' idle share (median)."
          % args.runs)
    header = "%-22s | %9s %9s %6s | %9s %9s %6s | %6s" % (
        "row", "before min", "median", "idle", "after min", "median", "idle", "gain")
    print(header)
    print("-" * len(header))
    for name in rows[0]:
        if name not in rows[1]:
            continue
        cells = []
        medians = []
        for i in range(2):
            ms = [r["ms"] for r in rows[i][name]]
            idle = statistics.median([r["idle"] for r in rows[i][name]])
            medians.append(statistics.median(ms))
            cells.append("%9.2f %9.2f %5.1f%%" % (min(ms), medians[-1], 100 * idle))
        print("%-22s | %s | %s | %5.2fx" % (name, cells[0], cells[1], medians[0] / medians[1]))


if __name__ == "__main__":
    sys.exit(main())
