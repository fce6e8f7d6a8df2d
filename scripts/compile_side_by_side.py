#!/usr/bin/env python3
"""Times the compiles of a build folder two ways side by side: as the build
compiles each file, and with a change to its command, each pair at the same
time on two processors of its own, so that both see the same load.

    scripts/compile_side_by_side.py BUILD [--sample N | --file PATH ...]
        (--without-pch | --add OPTION ...) [--cpus A,B]

--without-pch drops the precompiled header from the command; --add appends
options (for example --add=-fno-sanitize-address-use-after-scope). Prints a
line a file and the totals with their ratio. The figures of the closing notes
on precompiled headers and the sanitizer options came from this.
"""

import argparse
import concurrent.futures
import json
import os
import random
import shlex
import subprocess
import time


def command(entry, without_pch, extra):
    args = shlex.split(entry["command"])
    if args[0].endswith("ccache"):
        args = args[1:]
    at = args.index("-o")
    args = args[:at] + args[at + 2:]
    if without_pch and "-include" in args:
        at = args.index("-include")
        args = args[:at] + args[at + 2:]
    return args + extra


def timed(args, folder, cpu):
    start = time.monotonic()
    subprocess.run(["taskset", "-c", cpu] + args + ["-o", f"/tmp/side-by-side-{cpu}.o"],
                   cwd=folder, check=True)
    return time.monotonic() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--sample", type=int, default=0)
    parser.add_argument("--file", action="append", default=[])
    parser.add_argument("--without-pch", action="store_true")
    parser.add_argument("--add", action="append", default=[])
    parser.add_argument("--cpus", default="6,7")
    args = parser.parse_args()
    with open(os.path.join(args.build, "compile_commands.json"), encoding="utf-8") as f:
        entries = [e for e in json.load(f) if "autogen" not in e["file"]]
    if args.file:
        entries = [e for e in entries if any(e["file"].endswith(n) for n in args.file)]
    elif args.sample:
        if args.without_pch:
            entries = [e for e in entries if "-include" in e["command"]]
        random.seed(7)
        entries = random.sample(entries, min(args.sample, len(entries)))
    first, second = args.cpus.split(",")
    totals = [0.0, 0.0]
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        for entry in entries:
            as_built = pool.submit(timed, command(entry, False, []), entry["directory"], first)
            changed = pool.submit(timed, command(entry, args.without_pch, args.add),
                                  entry["directory"], second)
            pair = as_built.result(), changed.result()
            totals = [totals[0] + pair[0], totals[1] + pair[1]]
            print(f"{pair[0]:6.1f} {pair[1]:6.1f}  {os.path.relpath(entry['file'])}", flush=True)
    print(f"as built {totals[0]:.1f} s, changed {totals[1]:.1f} s, "
          f"ratio {totals[0] / totals[1]:.2f}")


if __name__ == "__main__":
    main()
