#!/usr/bin/env python3
"""Makes the table of the high-half kernels and of the classic set's
fixed-point iteration beside GMP: runs BUILD's fixmath_kernel_bench and
mandelbrot_bench pinned to one processor RUNS times each and keeps, for every
cell, the fastest time any run gave.

    bench/fixmath/kernel_table.py [--build build] [--runs 5] [--cpu 7]
                                  [--callgrind 16,40,64,100,120]

The kernel benchmark already times each kernel and its peers in alternating
bursts of a few microseconds and keeps each one's fastest burst; this keeps
the fastest of every cell over the runs again and prints the ratios of those,
with the largest ratio any single run gave beside them ("worst"). The
iteration rows give, per word count, the routine's time an iteration over
three mpn_sqrlo and over the MPFR loop, the fastest and the largest of the
runs.

With --callgrind, a small driver linked against BUILD's fixmath archive and
GMP runs each kernel and its GMP peer under callgrind at the given word
counts, and the instructions a call are printed as a figure that no other
work on the machine can disturb (instructions, not cycles: the two sides run
different instruction mixes).
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))

CALLS = 200
DRIVER = r"""
#include <gmp.h>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>
#include "fixmath/FixedMultiplyKernel.h"
#include "fixmath/FixedSquareKernel.h"
extern "C" {
void __gmpn_mullo_n(mp_ptr, mp_srcptr, mp_srcptr, mp_size_t);
void __gmpn_sqrlo(mp_ptr, mp_srcptr, mp_size_t);
}
using fixmath::Word;
template <int N>
__attribute__((noinline)) void Run() {
  std::mt19937_64 random(N);
  std::vector<Word> a(N), b(N), p(N), q(N);
  for (Word& w : a) w = random();
  for (Word& w : b) w = random();
  for (int i = 0; i < CALLS; ++i) {
    p = a;
    fixmath::FixedMultiplyKernel<N>(p.data(), b.data());
    __gmpn_mullo_n((mp_ptr)q.data(), (mp_srcptr)a.data(), (mp_srcptr)b.data(), N);
    fixmath::FixedSquareKernel<N>(p.data(), a.data());
    __gmpn_sqrlo((mp_ptr)q.data(), (mp_srcptr)a.data(), N);
  }
}
int main() { Run<WORDS>(); }
"""


def run(command):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           text=True).stdout


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def kernel_rows(output):
    rows = {}
    for line in output.splitlines():
        fields = line.replace("|", " ").split()
        if len(fields) == 11 and fields[0].isdigit():
            rows[int(fields[0])] = [float(x) for x in fields[1:]]
    return rows


def iteration_rows(output):
    rows = {}
    for line in output.splitlines():
        match = re.match(r"Fixed/(\d+)/", line)
        if not match:
            continue
        counters = dict(re.findall(r"(\w+)=([\d.]+)", line))
        rows[int(match.group(1))] = (float(counters["vs_3sqrlo"]), float(counters["vs_mpfr"]))
    return rows


def kernel_table(build, runs, cpu):
    bench = os.path.join(build, "bench", "fixmath_kernel_bench")
    fastest, worst = {}, {}
    for _ in range(runs):
        for n, cells in kernel_rows(run(["taskset", "-c", cpu, bench])).items():
            times = [cells[i] for i in (0, 1, 2, 5, 6, 7)]
            fastest[n] = [min(a, b) for a, b in zip(fastest.get(n, times), times)]
            ratios = [cells[3], cells[4], cells[8], cells[9]]
            worst[n] = [max(a, b) for a, b in zip(worst.get(n, ratios), ratios)]
    print("ns a call, fastest of %d runs; ours over the peer's from those, and the largest of "
          "any single run" % runs)
    print("%4s | %8s %8s %8s %6s %6s %6s | %8s %8s %8s %6s %6s %6s" %
          ("n", "multiply", "mullo_n", "school", "/gmp", "worst", "/schl", "square", "sqrlo",
           "school", "/gmp", "worst", "/schl"))
    for n in sorted(fastest):
        mul, mullo, mschool, sqr, sqrlo, sschool = fastest[n]
        print("%4d | %8.1f %8.1f %8.1f %6.3f %6.3f %6.3f | %8.1f %8.1f %8.1f %6.3f %6.3f %6.3f" %
              (n, mul, mullo, mschool, mul / mullo, worst[n][0], mul / mschool, sqr, sqrlo,
               sschool, sqr / sqrlo, worst[n][2], sqr / sschool))


def iteration_table(build, runs, cpu):
    bench = os.path.join(build, "bench", "mandelbrot_bench")
    results = {}
    for _ in range(runs):
        for n, ratios in iteration_rows(
                run(["taskset", "-c", cpu, bench, "--benchmark_filter=Fixed/"])).items():
            results.setdefault(n, []).append(ratios)
    print("MandelbrotIterateFixed<n>: time an iteration over three mpn_sqrlo and over the MPFR "
          "loop, fastest and largest of %d runs" % runs)
    print("%4s | %9s %9s | %9s %9s" % ("n", "/3sqrlo", "worst", "/mpfr", "worst"))
    for n in sorted(results):
        sqrlo = [r[0] for r in results[n]]
        mpfr = [r[1] for r in results[n]]
        print("%4d | %9.3f %9.3f | %9.3f %9.3f" % (n, min(sqrlo), max(sqrlo), min(mpfr),
                                                    max(mpfr)))


def callgrind_table(build, words):
    fixmath = os.path.join(build, "archive", "libfixmath.a")
    print("instructions a call under callgrind (%d calls each)" % CALLS)
    print("%4s | %9s %9s %6s | %9s %9s %6s" % ("n", "multiply", "mullo_n", "/gmp", "square",
                                               "sqrlo", "/gmp"))
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "driver.cpp")
        with open(source, "w") as f:
            f.write(DRIVER)
        for n in words:
            program = os.path.join(folder, "driver-%d" % n)
            subprocess.run(["g++", "-std=c++20", "-O2", "-I" + REPO, "-DWORDS=%d" % n,
                            "-DCALLS=%d" % CALLS, source, fixmath, "-lgmp", "-o", program],
                           check=True)
            out = os.path.join(folder, "callgrind-%d.out" % n)
            subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                            program], check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            annotated = run(["callgrind_annotate", "--inclusive=yes", out])
            cost = {}
            for line in annotated.splitlines():
                match = re.match(r"\s*([\d,]+)\s+\(.*?\)\s+\S*?:(.*)", line)
                if not match:
                    continue
                ir, name = int(match.group(1).replace(",", "")), match.group(2)
                for key, pattern in (("multiply", "FixedMultiplyKernel<%d>(" % n),
                                     ("square", "FixedSquareKernel<%d>(" % n),
                                     ("mullo", "__gmpn_mullo_n "), ("sqrlo", "__gmpn_sqrlo ")):
                    if pattern in name + " " and key not in cost:
                        cost[key] = ir / CALLS
            print("%4d | %9.0f %9.0f %6.3f | %9.0f %9.0f %6.3f" %
                  (n, cost["multiply"], cost["mullo"], cost["multiply"] / cost["mullo"],
                   cost["square"], cost["sqrlo"], cost["square"] / cost["sqrlo"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cpu", default="7")
    parser.add_argument("--callgrind", default="")
    args = parser.parse_args()
    commit = run(["git", "-C", REPO, "log", "-1", "--format=%h %s"]).strip()
    print("# %s, pinned to processor %s; load average before: %s" % (commit, args.cpu, load()))
    print("# bench/fixmath/kernel_table.py --runs %d --cpu %s%s" %
          (args.runs, args.cpu, " --callgrind " + args.callgrind if args.callgrind else ""))
    print()
    kernel_table(args.build, args.runs, args.cpu)
    print()
    iteration_table(args.build, args.runs, args.cpu)
    if args.callgrind:
        print()
        callgrind_table(args.build, [int(n) for n in args.callgrind.split(",")])
    print()
    print("load average after: %s" % load())
    sys.stdout.flush()


if __name__ == "__main__":
    main()
