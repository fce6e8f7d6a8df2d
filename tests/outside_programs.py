#!/usr/bin/python3
"""Checks that scripts/deps names every Debian package the build and the tests
need from outside: each program a CMake file requires (find_program ...
REQUIRED), each program the tests start, and each Python module the Python
helpers import. A package counts when a list names it, when a listed package
pulls it in (apt-cache depends --recurse), or when Debian installs it on every
machine (Essential). Anything else was installed by hand on this machine and
would be missing on a fresh one: the check names it and fails.

    outside_programs.py [--deps DIR] [--without PACKAGE]

--deps names the lists' folder (default: scripts/deps of this tree);
--without leaves a package out of them, to show that the check can fail.
"""

import argparse
import ast
import glob
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TREE = os.path.dirname(HERE)

# The programs the tests start by name (the CMake files' required programs
# are read from the files themselves). clang builds the fuzz programs of
# scripts/test --fuzz.
STARTED_BY_TESTS = [
    "/usr/bin/python3", "ffmpeg", "ffprobe", "pngcheck", "pdftoppm", "pdftocairo",
    "xdotool", "xprop", "xwininfo", "Xvfb", "xvfb-run", "xauth", "openbox", "convert-im6.q16",
    "readelf", "nm", "strip", "localedef", "locale", "clang", "clang++",
]
# And what builds them.
BUILD_TOOLS = ["cmake", "ninja", "ccache", "g++", "pkg-config"]


def listed_packages(deps):
    names = set()
    for path in sorted(glob.glob(os.path.join(deps, "*.txt"))):
        with open(path, encoding="utf-8") as f:
            for line in f:
                names.update(line.split("#", 1)[0].split())
    return names


def run(command):
    return subprocess.run(command, capture_output=True, text=True, check=False).stdout


def installed_closure(roots):
    """The installed packages that roots pull in, themselves included."""
    if not roots:
        return set()
    out = run(["apt-cache", "depends", "--recurse", "--installed", "--no-recommends",
               "--no-suggests", "--no-conflicts", "--no-breaks", "--no-replaces",
               "--no-enhances"] + sorted(roots))
    closure = set()
    for line in out.splitlines():
        line = line.strip().lstrip("|")
        if ":" in line:
            line = line.split(":", 1)[1].strip()
        if line and not line.startswith("<"):
            closure.add(line.split(":", 1)[0])
    return closure | set(roots)


def essential_packages():
    out = run(["dpkg-query", "-W", "-f", "${Package} ${Essential}\n"])
    return {line.split()[0] for line in out.splitlines() if line.endswith(" yes")}


def candidates(path):
    """path as dpkg may know it: itself, the file a link leads to, either side
    of the merged /usr."""
    names = [path, os.path.realpath(path)]
    for c in list(names):
        if c.startswith("/usr/"):
            names.append(c[4:])
        elif c.startswith(("/bin/", "/sbin/", "/lib")):
            names.append("/usr" + c)
    return names


def owners(paths):
    """The package that installed each of paths (None where none did), asking
    dpkg once: each question reads its whole file list."""
    asked = sorted({c for p in paths for c in candidates(p)})
    out = run(["dpkg", "-S"] + asked) if asked else ""
    known = {}
    for line in out.splitlines():
        package, _, path = line.partition(": ")
        known.setdefault(path.strip(), package.split(",")[0].strip())
    return {p: next((known[c] for c in candidates(p) if c in known), None) for p in paths}


def required_programs():
    """(name, where) for every find_program(... REQUIRED) of the CMake files."""
    found = []
    files = glob.glob(os.path.join(TREE, "**", "CMakeLists.txt"), recursive=True)
    files += glob.glob(os.path.join(TREE, "cmake", "*.cmake"))
    for path in files:
        if os.path.relpath(path, TREE).startswith("build"):
            continue
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for call in re.finditer(r"find_program\s*\(([^)]*)\)", text):
            words = call.group(1).split()
            if "REQUIRED" not in words:
                continue
            names = words[2:words.index("REQUIRED")] if words[1] == "NAMES" else [words[1]]
            found.append((names, os.path.relpath(path, TREE)))
    return found


def imported_modules():
    """(module, file) for the outside modules the Python helpers import."""
    local = {os.path.splitext(os.path.basename(p))[0]
             for p in glob.glob(os.path.join(TREE, "**", "*.py"), recursive=True)}
    found = {}
    for path in glob.glob(os.path.join(TREE, "tests", "**", "*.py"), recursive=True) + \
            glob.glob(os.path.join(TREE, "scripts", "*.py")):
        with open(path, encoding="utf-8") as f:
            tree = ast.parse(f.read(), path)
        for node in ast.walk(tree):
            if isinstance(node, ast.Import):
                names = [a.name for a in node.names]
            elif isinstance(node, ast.ImportFrom) and node.level == 0 and node.module:
                names = [node.module]
            else:
                continue
            for name in names:
                top = name.split(".")[0]
                if top not in sys.stdlib_module_names and top not in local:
                    found.setdefault(top, os.path.relpath(path, TREE))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--deps", default=os.path.join(TREE, "scripts", "deps"))
    parser.add_argument("--without", action="append", default=[])
    args = parser.parse_args()

    listed = listed_packages(args.deps) - set(args.without)
    allowed = installed_closure(listed | essential_packages())
    problems = []

    found = []  # (what, path, why)
    wanted = [([n], "started by the tests") for n in STARTED_BY_TESTS]
    wanted += [([n], "builds the program") for n in BUILD_TOOLS]
    wanted += [(names, "required by " + where) for names, where in required_programs()]
    # Tests start the programs by name from the path a fresh machine has.
    system_path = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
    for names, why in wanted:
        paths = [shutil.which(n, path=system_path) for n in names]
        paths = [p for p in paths if p]
        if paths:
            found.append((names[0], paths[0], why))
        else:
            problems.append(f"{' or '.join(names)} ({why}) is not installed")

    for module, where in sorted(imported_modules().items()):
        origin = run(["/usr/bin/python3", "-c",
                      f"import importlib.util as u; s = u.find_spec({module!r}); "
                      "print(s.origin if s else '')"]).strip()
        if origin:
            found.append((f"the Python module {module}", origin, f"imported by {where}"))
        else:
            problems.append(f"the Python module {module} (imported by {where}) is not "
                            "installed for /usr/bin/python3")

    package_of = owners([path for _, path, _ in found])
    for what, path, why in found:
        package = package_of[path]
        if package is None:
            problems.append(f"{what} ({path}, {why}) belongs to no Debian package: it was "
                            "installed by hand, and a fresh machine lacks it")
        elif package.split(":")[0] not in allowed:
            problems.append(f"{what} ({path}, {why}) comes from the package {package}, which "
                            "scripts/deps neither names nor pulls in")

    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} outside program(s) or module(s) missing from scripts/deps")
        return 1
    print(f"{len(listed)} listed packages cover every outside program and module")
    return 0


if __name__ == "__main__":
    sys.exit(main())
