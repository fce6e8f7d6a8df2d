#!/usr/bin/env python3
"""Times the classic set's n-word fixed-point routine with its two squares
formed three ways, each compiled from the routine's source of a given commit
into a small program of its own:

    kernel      as that commit has it: x^2 by the out-of-line kernel in place,
                y^2 by the kernel into another array;
    temporary   x^2 by the kernel into a temporary array, then copied back;
    inline      both by the inline high-half square (the 2- and 3-word form).

Every program iterates the Siegel-disc orbit of mandelbrot_bench's Fixed/n for
20000 iterations, 50 times, and prints its fastest time an iteration; the
variants run in turn, several times, pinned to one processor.

    bench/plugins/square_variants.py REV [--build build] [--words 4,5,6,7]
                                     [--runs 5] [--cpus 7]

REV is the commit whose routine is varied (one that squares through the kernel
at the word counts asked); the square kernels come from BUILD's fixmath archive.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
ROUTINE = "plugins/mandelbrot/MandelbrotIterateFixed.tpp"

KERNEL_SQUARES = """  Square<N>(x, x);
  Square<N>(t, y);
  return TopWordOfSum<N>(x, t) >= kEscapeTop;"""

VARIANTS = {
    "kernel": KERNEL_SQUARES,
    "temporary": """  Limb square[N];
  Square<N>(square, x);
  Copy<N>(x, square);
  Square<N>(t, y);
  return TopWordOfSum<N>(x, t) >= kEscapeTop;""",
    "inline": """  Limb square[N];
  HighSquare<N>(square, x);
  Copy<N>(x, square);
  HighSquare<N>(t, y);
  return TopWordOfSum<N>(x, t) >= kEscapeTop;""",
}

DRIVER = r"""
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include ROUTINE_SOURCE
using fixmath::Word;
// A trace of its own, so that the routine is instantiated here and not taken
// from the library's explicit instantiations.
struct Untraced : mandelbrot::NoTrace {};
std::vector<Word> Working(double value, int n) {
  std::vector<Word> words(n, 0);
  const bool negative = value < 0;
  words[n - 1] = Word((negative ? -value : value) * 0x1p61);
  if (negative) {
    for (Word& w : words) w = ~w;
    for (Word& w : words) if (++w != 0) break;
  }
  return words;
}
int main() {
  constexpr int kIterations = 20000;
  const auto x = Working(-0.2687, WORDS), y = Working(-0.3377, WORDS),
             cx = Working(-0.3905408702184, WORDS), cy = Working(-0.5867879073469, WORDS);
  double best = 1e9;
  for (int round = 0; round < 50; ++round) {
    const auto start = std::chrono::steady_clock::now();
    const int count = mandelbrot::MandelbrotIterateFixed<WORDS, Untraced>(
        x.data(), y.data(), cx.data(), cy.data(), kIterations);
    const double ns = std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                          .count() / kIterations * 1e9;
    if (count != kIterations) return 1;
    best = std::min(best, ns);
  }
  std::printf("%.2f\n", best);
}
"""


def time_programs(programs, runs, cpus):
    """Each program's printed times, by key: all programs in turn, `runs` times,
    so that a busy spell of the machine falls on all of them."""
    times = {key: [] for key in programs}
    for _ in range(runs):
        for key, program in programs.items():
            out = subprocess.run(["taskset", "-c", cpus, program], check=True,
                                 stdout=subprocess.PIPE, text=True).stdout
            times[key].append(float(out))
    return times


def print_load():
    print("load average after: %s" % " ".join(open("/proc/loadavg").read().split()[0:3]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("rev")
    parser.add_argument("--build", default=os.path.join(REPO, "build"))
    parser.add_argument("--words", default="4,5,6,7")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cpus", default="7")
    args = parser.parse_args()
    words = [int(n) for n in args.words.split(",")]
    source = subprocess.run(["git", "-C", REPO, "show", "%s:%s" % (args.rev, ROUTINE)],
                            check=True, stdout=subprocess.PIPE, text=True).stdout
    if source.count(KERNEL_SQUARES) != 1:
        sys.exit("%s does not square through the kernel in one place" % args.rev)
    fixmath = os.path.join(args.build, "archive", "libfixmath.a")

    with tempfile.TemporaryDirectory() as folder:
        driver = os.path.join(folder, "driver.cpp")
        with open(driver, "w") as f:
            f.write(DRIVER)
        programs = {}
        for name, squares in VARIANTS.items():
            routine = os.path.join(folder, name + ".tpp")
            with open(routine, "w") as f:
                f.write(source.replace(KERNEL_SQUARES, squares))
            for n in words:
                program = os.path.join(folder, "%s-%d" % (name, n))
                subprocess.run(["g++", "-std=c++20", "-O2", "-I" + REPO,
                                '-DROUTINE_SOURCE="%s"' % routine, "-DWORDS=%d" % n, driver,
                                fixmath, "-o", program], check=True)
                programs[(name, n)] = program
        times = time_programs(programs, args.runs, args.cpus)

    print_load()
    print("ns an iteration, min / median of %d runs (each the fastest of 50 rounds), "
          "routine of %s, processor(s) %s" % (args.runs, args.rev, args.cpus))
    print("%-10s | " % "squares" + " | ".join("%13s" % ("%d words" % n) for n in words))
    for name in VARIANTS:
        print("%-10s | " % name + " | ".join(
            "%6.1f %6.1f" % (min(times[(name, n)]), statistics.median(times[(name, n)]))
            for n in words))


if __name__ == "__main__":
    sys.exit(main())
