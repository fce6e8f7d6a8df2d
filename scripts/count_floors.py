#!/usr/bin/env python3
"""Counts how the explorer's rooms under app/ lean on each other.

Prints, for the tree it runs in:
  - the includes from each folder under app/ into each other one;
  - the lines of the view's own files (app/view/CZephonView*);
  - the longest functions under app/ (universal-ctags gives their extents);
  - the way a palette edit takes to the screen: the files it passes through,
    in order, and how often it comes back into a file it had left.

The palette path is written out below as (file, function) hops, because no
tool follows calls through virtual seams; each hop is checked against the
tree (the function must be defined in that file), so a path that no longer
matches the code fails instead of printing a stale figure.

Run from anywhere: scripts/count_floors.py [--top N]
"""

import argparse
import collections
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# A palette edit (a curve dragged in the editor) until every window shows the
# new colours, as (file, function, how the way got there) in the order the
# calls go: "calls", "returns" to a caller, or "hears" a notice it listens to.
# (The way before the notice board is this script at commit a6102c0.)
PALETTE_PATH = [
    ("app/tools/CurveEditWindow.cpp", "CurveEditWindow::mouseMoveEvent", "starts"),
    ("app/tools/PaletteEditor.cpp", "PaletteEditor::CurveChanged", "calls"),
    ("app/Palette.cpp", "Palette::UpdatePalette", "calls"),
    ("app/ViewNotices.cpp", "ViewNotices::Post", "calls"),
    ("app/tools/PaletteEditor.cpp", "PaletteEditor::OnNotice", "hears"),
    ("app/Palette.cpp", "Palette::UpdatePalette", "returns"),
    ("app/ViewNotices.cpp", "ViewNotices::Post", "calls"),
    ("app/shell/CMainFrame.cpp", "CMainFrame::OnNotice", "hears"),
    ("app/tools/StatusDialog.cpp", "StatusDialog::OnNotice", "hears"),
    ("app/tools/PaletteEditor.cpp", "PaletteEditor::OnNotice", "hears"),
    ("app/view/CZephonViewEvents.cpp", "CZephonView::OnNotice", "hears"),
    ("app/Palette.cpp", "Palette::UpdatePalette", "returns"),
    ("app/tools/PaletteEditor.cpp", "PaletteEditor::CurveChanged", "returns"),
]
EDITOR_FILE = "app/tools/PaletteEditor.cpp"

INCLUDE = re.compile(r'^\s*#\s*include\s+"(app/[^"]+)"')


def source_files(top):
    for folder, _, names in os.walk(os.path.join(ROOT, top)):
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                yield os.path.relpath(os.path.join(folder, name), ROOT)


def room(path):
    """The folder under app/ a file belongs to: app, app/view, app/tools ..."""
    parts = path.split("/")
    return "app" if len(parts) == 2 else "/".join(parts[:2])


def include_counts():
    counts = collections.Counter()
    for path in source_files("app"):
        with open(os.path.join(ROOT, path), encoding="utf-8") as f:
            for line in f:
                match = INCLUDE.match(line)
                if match and room(match.group(1)) != room(path):
                    counts[(room(path), room(match.group(1)))] += 1
    return counts


def functions(paths):
    """(length, Class::name or name, file, first line) of every function defined in paths."""
    out = subprocess.run(["ctags", "--c++-kinds=f", "--fields=+ne", "-o", "-"] + paths,
                         cwd=ROOT, capture_output=True, text=True, check=True).stdout
    result = []
    for line in out.splitlines():
        fields = line.split("\t")
        name, path = fields[0], fields[1]
        extra = dict(f.split(":", 1) for f in fields[3:] if ":" in f)
        if "line" not in extra or "end" not in extra:
            continue
        owner = extra.get("class") or extra.get("struct")
        if owner:
            name = owner.split("::")[-1] + "::" + name
        result.append((int(extra["end"]) - int(extra["line"]) + 1, name, path, int(extra["line"])))
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--top", type=int, default=10, help="how many long functions to list")
    args = parser.parse_args()

    print("Includes between app's folders (from -> into: count):")
    counts = include_counts()
    for (source, target), n in sorted(counts.items()):
        print(f"  {source} -> {target}: {n}")
    print(f"  total: {sum(counts.values())}")
    tools_view = [p for p in source_files("app/tools")
                  if 'include "app/view/CZephonView.h"' in open(os.path.join(ROOT, p)).read()]
    print(f"  app/tools files that include the whole view: {len(tools_view)}")

    view_files = [p for p in source_files("app/view")
                  if os.path.basename(p).startswith("CZephonView")]
    lines = sum(sum(1 for _ in open(os.path.join(ROOT, p))) for p in view_files)
    print(f"\nThe view's lines: {lines} over {len(view_files)} files")

    all_functions = functions(list(source_files("app")))
    print(f"\nThe {args.top} longest functions under app/:")
    for n, name, path, line in sorted(all_functions, reverse=True)[: args.top]:
        print(f"  {n:4d}  {name}  ({path}:{line})")

    defined = {(path, name) for _, name, path, _ in all_functions}
    missing = [hop[:2] for hop in PALETTE_PATH if hop[:2] not in defined]
    if missing:
        for path, name in missing:
            print(f"palette path: {name} is not defined in {path}", file=sys.stderr)
        return 1
    files = [path for path, _, _ in PALETTE_PATH]
    walk = [f for i, f in enumerate(files) if i == 0 or f != files[i - 1]]
    reentries = sum(1 for i, f in enumerate(walk) if f in walk[:i])
    calls_back = sum(1 for i, (path, _, how) in enumerate(PALETTE_PATH)
                     if path == EDITOR_FILE and how == "calls" and EDITOR_FILE in files[:i])
    print("\nA palette edit's way to the screen:")
    for path, name, how in PALETTE_PATH:
        print(f"  {how:8s} {path}  {name}")
    print(f"  files visited: {len(set(files))}, steps from file to file: {len(walk) - 1}, "
          f"back into a file already left: {reentries}, "
          f"calls back into the editor: {calls_back}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
