#!/usr/bin/env python3
"""Checks the help folder as a browser would read it.

Usage: help_pages.py <help folder>

Every page (.htm) must parse as HTML with matched elements, have a title, use
the folder's stylesheet, link only to files of the folder (and anchors) that
exist, and be reachable from the contents page, index.htm. Exits 1 and names
each fault otherwise.
"""

import os
import sys
from html.parser import HTMLParser
from urllib.parse import unquote, urlsplit

VOID = {"meta", "link", "br", "hr", "img", "input", "wbr", "col", "area", "base", "source"}


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links = []  # (attribute, value)
        self.ids = set()
        self.title = ""
        self.stylesheets = []
        self.open = []
        self.faults = []
        self._in_title = False

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if "id" in attributes:
            self.ids.add(attributes["id"])
        for name in ("href", "src"):
            if name in attributes:
                self.links.append((name, attributes[name]))
        if tag == "link" and attributes.get("rel") == "stylesheet":
            self.stylesheets.append(attributes.get("href", ""))
        if tag == "title":
            self._in_title = True
        if tag not in VOID:
            self.open.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in VOID:
            self.open.pop()

    def handle_endtag(self, tag):
        if tag == "title":
            self._in_title = False
        if not self.open or self.open[-1] != tag:
            self.faults.append(f"</{tag}> does not close <{self.open[-1] if self.open else ''}>")
            return
        self.open.pop()

    def handle_data(self, data):
        if self._in_title:
            self.title += data


def main():
    folder = os.path.abspath(sys.argv[1])
    pages = {}
    faults = []
    for root, _, files in os.walk(folder):
        for name in files:
            if name.endswith(".htm"):
                path = os.path.join(root, name)
                page = Page()
                with open(path, encoding="utf-8") as source:
                    page.feed(source.read())
                page.close()
                pages[path] = page
    index = os.path.join(folder, "index.htm")
    if index not in pages:
        faults.append("no contents page index.htm")
    stylesheet = os.path.join(folder, "style.css")

    reachable, waiting = set(), [index]
    for path, page in sorted(pages.items()):
        where = os.path.relpath(path, folder)
        faults += [f"{where}: {fault}" for fault in page.faults]
        if page.open:
            faults.append(f"{where}: <{page.open[-1]}> is never closed")
        if not page.title.strip():
            faults.append(f"{where}: no title")
        sheets = [os.path.normpath(os.path.join(os.path.dirname(path), s)) for s in page.stylesheets]
        if sheets != [stylesheet]:
            faults.append(f"{where}: does not use the help's stylesheet alone")
        for attribute, value in page.links:
            parts = urlsplit(value)
            if parts.scheme or parts.netloc:
                faults.append(f"{where}: {attribute}={value} leaves the help folder")
                continue
            target = (os.path.normpath(os.path.join(os.path.dirname(path), unquote(parts.path)))
                      if parts.path else path)
            if os.path.commonpath([folder, target]) != folder or not os.path.isfile(target):
                faults.append(f"{where}: {attribute}={value} names no file of the help")
            elif parts.fragment and (target not in pages or parts.fragment not in pages[target].ids):
                faults.append(f"{where}: {attribute}={value} names no anchor there")
    while waiting:
        path = waiting.pop()
        if path in reachable or path not in pages:
            continue
        reachable.add(path)
        for _, value in pages[path].links:
            parts = urlsplit(value)
            if parts.path and not parts.scheme:
                waiting.append(os.path.normpath(os.path.join(os.path.dirname(path), unquote(parts.path))))
    for path in sorted(set(pages) - reachable):
        faults.append(f"{os.path.relpath(path, folder)}: cannot be reached from index.htm")

    for fault in faults:
        print(fault)
    print(f"{len(pages)} pages, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
