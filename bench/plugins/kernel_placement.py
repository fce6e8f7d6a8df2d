#!/usr/bin/env python3
"""Times the classic set's n-word fixed-point routine with the square kernels
placed at eight addresses 16 bytes apart: the same program linked with 1 to
113 bytes of padding code before the fixmath archive, which moves every kernel
by whole 16-byte steps and nothing else. It shows how much of a routine's
speed rides on where its kernel happens to land within a 64-byte line, which
any change to the code linked before the kernels can move.

    bench/plugins/kernel_placement.py [--build build] [--words 17,49]
                                      [--runs 3] [--cpus 7]

The routine is compiled from the working tree's source; the kernels come from
BUILD's fixmath archive. Each program iterates mandelbrot_bench's Siegel-disc
orbit and prints its fastest time an iteration.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from square_variants import DRIVER, REPO, ROUTINE, print_load, time_programs  # noqa: E402


def kernel_address(program, n):
    symbols = subprocess.run(["nm", "-C", program], check=True, stdout=subprocess.PIPE,
                             text=True).stdout
    marker = "fixmath::FixedSquareKernel<%d>(" % n
    return next(int(line.split()[0], 16) for line in symbols.splitlines() if marker in line)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build"))
    parser.add_argument("--words", default="17,49")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cpus", default="7")
    args = parser.parse_args()
    words = [int(n) for n in args.words.split(",")]
    fixmath = os.path.join(args.build, "archive", "libfixmath.a")
    shifts = range(0, 128, 16)

    with tempfile.TemporaryDirectory() as folder:
        driver = os.path.join(folder, "driver.cpp")
        with open(driver, "w") as f:
            f.write(DRIVER)
        programs = {}
        for n in words:
            driver_object = os.path.join(folder, "driver-%d.o" % n)
            subprocess.run(["g++", "-std=c++20", "-O2", "-I" + REPO,
                            '-DROUTINE_SOURCE="%s"' % os.path.join(REPO, ROUTINE),
                            "-DWORDS=%d" % n, "-c", driver, "-o", driver_object], check=True)
            for shift in shifts:
                pad = os.path.join(folder, "pad-%d.c" % shift)
                with open(pad, "w") as f:
                    # Functions start on 16 bytes: 1 + shift bytes take shift + 16.
                    f.write('__attribute__((used)) void Pad(void) { __asm__ volatile(".skip %d,'
                            ' 0x90"); }\n' % (shift + 1))
                program = os.path.join(folder, "placed-%d-%d" % (n, shift))
                subprocess.run(["g++", driver_object, "-x", "c", pad, "-x", "none", fixmath,
                                "-o", program], check=True)
                programs[(n, shift)] = program
        times = time_programs(programs, args.runs, args.cpus)
        addresses = {key: kernel_address(program, key[0]) for key, program in programs.items()}

    print_load()
    print("ns an iteration (min / median of %d runs) by the kernel's address modulo 64, "
          "processor(s) %s" % (args.runs, args.cpus))
    for n in words:
        cells = ["%02x: %.1f / %.1f" % (addresses[(n, s)] % 64, min(times[(n, s)]),
                                        statistics.median(times[(n, s)])) for s in shifts]
        medians = [statistics.median(times[(n, s)]) for s in shifts]
        print("%d words, FixedSquareKernel<%d>: %s; slowest over fastest %.3f" %
              (n, n, ", ".join(cells), max(medians) / min(medians)))


if __name__ == "__main__":
    sys.exit(main())
