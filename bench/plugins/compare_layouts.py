#!/usr/bin/env python3
"""Builds two commits several times over, each in a folder of its own with a
path of its own length, and runs the classic set's fixed-point benchmarks of
every build in turn: the routine per iteration at a few word counts
(mandelbrot_bench Fixed/n) and the deep frames of the render benchmark on one
worker. A folder's path changes where the binaries put their code, data and
stack, which alone can move the speed of an inner loop; the table shows each
build's minimum and median, then each commit's over all its builds.

    bench/plugins/compare_layouts.py BEFORE AFTER [--layouts 3] [--runs 5]
        [--cpus 7] [--root /tmp/kv-layouts] [--words 4,5,6,7,8]
        [--frames 'zoom(200|1000|3000)/guess']

BEFORE and AFTER are commits of this repository. The builds use ccache like
any other, so only the first of each commit compiles much.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "bench", "engine"))
from render_table import run_bench  # noqa: E402

TARGETS = ["mandelbrot_bench", "engine_render_bench", "Mandelbrot"]


def build(commit, folder):
    source = os.path.join(folder, "src")
    binary = os.path.join(folder, "build")
    if not os.path.isdir(source):
        os.makedirs(source)
        archive = subprocess.run(["git", "-C", REPO, "archive", commit], check=True,
                                 stdout=subprocess.PIPE).stdout
        subprocess.run(["tar", "-x", "-C", source], input=archive, check=True)
    env = dict(os.environ, CCACHE_BASEDIR=source, CCACHE_NOHASHDIR="1", KELVANE_JOBS="3")
    subprocess.run(["cmake", "-S", source, "-B", binary, "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], check=True, env=env,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", binary, "-j", "3", "--target"] + TARGETS, check=True,
                   env=env, stdout=subprocess.DEVNULL)
    return binary


def run_routine(binary, cpus, words):
    """Nanoseconds an iteration of MandelbrotIterateFixed<n>, by word count."""
    pattern = "Fixed/(%s)/" % "|".join(str(n) for n in words)
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run(["taskset", "-c", cpus, os.path.join(binary, "bench", "mandelbrot_bench"),
                        "--benchmark_filter=" + pattern, "--benchmark_out=" + out.name,
                        "--benchmark_out_format=json"], check=True, stdout=subprocess.DEVNULL)
        with open(out.name) as f:
            report = json.load(f)
    return {"Fixed/" + b["name"].split("/")[1]: 1e9 / b["per_s"] for b in report["benchmarks"]}


def run_frames(binary, cpus, frames):
    """Milliseconds of each frame on one worker."""
    wrapper = tempfile.NamedTemporaryFile("w", suffix=".sh", delete=False)
    with wrapper:
        wrapper.write('#!/bin/sh\nexec taskset -c %s "%s" "$@"\n'
                      % (cpus, os.path.join(binary, "bench", "engine_render_bench")))
    os.chmod(wrapper.name, 0o755)
    try:
        rows = run_bench(wrapper.name, "1", frames)
    finally:
        os.unlink(wrapper.name)
    return {name: min(r["ms"] for r in results) for name, results in rows.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--layouts", type=int, default=3)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cpus", default="7")
    parser.add_argument("--root", default="/tmp/kv-layouts")
    parser.add_argument("--words", default="4,5,6,7,8")
    parser.add_argument("--frames", default="zoom(200|1000|3000)/guess")
    args = parser.parse_args()
    words = [int(n) for n in args.words.split(",")]

    builds = []  # (commit label, layout, build folder)
    for layout in range(args.layouts):
        # Folder names of different lengths: "l0", "l1-xxxxxxx", ...
        name = "l%d" % layout + ("-" + "x" * (7 * layout + 5 * (layout % 2)) if layout else "")
        for label, commit in (("before", args.before), ("after", args.after)):
            folder = os.path.join(args.root, "%s-%s" % (name, label))
            print("building %s (%s) in %s" % (label, commit, folder), file=sys.stderr)
            builds.append((label, layout, build(commit, folder)))

    samples = [{} for _ in builds]
    for run in range(args.runs):
        # In turn, so that a busy spell of the machine falls on every build.
        for i, (label, layout, binary) in enumerate(builds):
            print("run %d: %s layout %d" % (run + 1, label, layout), file=sys.stderr)
            results = run_routine(binary, args.cpus, words)
            results.update(run_frames(binary, args.cpus, args.frames))
            for name, value in results.items():
                samples[i].setdefault(name, []).append(value)

    names = list(samples[0])
    print("load average after: %s" % " ".join(open("/proc/loadavg").read().split()[0:3]))
    print("Fixed/n: ns an iteration of the n-word routine; frames: ms on one worker. "
          "min / median of %d runs, pinned to processor(s) %s." % (args.runs, args.cpus))
    header = "%-8s %-6s | " % ("commit", "layout") + " | ".join("%15s" % n[:15] for n in names)
    print(header)
    print("-" * len(header))

    def cells(values_by_name):
        return " | ".join("%7.1f %7.1f" % (min(v), statistics.median(v))
                          for v in (values_by_name[n] for n in names))

    for (label, layout, _), values in zip(builds, samples):
        print("%-8s %-6s | %s" % (label, layout, cells(values)))
    print("-" * len(header))
    for label in ("before", "after"):
        pooled = {n: [x for (l, _, _), s in zip(builds, samples) if l == label for x in s[n]]
                  for n in names}
        print("%-8s %-6s | %s" % (label, "all", cells(pooled)))
    worst = {}
    for label in ("before", "after"):
        worst[label] = {n: max(statistics.median(s[n]) for (l, _, _), s in zip(builds, samples)
                               if l == label) for n in names}
    print("%-8s %-6s | %s" % ("", "", " | ".join("%15s" % "" for _ in names)))
    print("worst build's median, before over after: " +
          ", ".join("%s %.2fx" % (n, worst["before"][n] / worst["after"][n]) for n in names))


if __name__ == "__main__":
    sys.exit(main())
