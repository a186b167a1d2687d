#!/usr/bin/env python3
"""Checks a folder of rendered doc pages as a reader meets them.

    doc_pages_check.py FOLDER

Every link and image of every page resolves inside the installed tree (a
file or folder, relative to the page), every #part names a heading id of
its page, no link points at Markdown, and no Markdown table is left as
text. Prints each fault and exits 1 if there is any.
"""
import html.parser
import os
import re
import sys
import urllib.parse


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids, self.targets, self.text_rows = set(), [], []
        self.in_pre = 0

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        if tag == "a" and "href" in attrs:
            self.targets.append(attrs["href"])
        if tag == "img" and "src" in attrs:
            self.targets.append(attrs["src"])
        if tag in ("pre", "code"):
            self.in_pre += 1

    def handle_endtag(self, tag):
        if tag in ("pre", "code"):
            self.in_pre -= 1

    def handle_data(self, data):
        if not self.in_pre:
            self.text_rows += [line for line in data.splitlines() if re.match(r"\s*\|.*\|\s*$", line)]


def read_pages(folder):
    pages = {}
    for name in sorted(os.listdir(folder)):
        if name.endswith(".html"):
            page = Page()
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                page.feed(f.read())
            pages[name] = page
    return pages


def faults_of(folder):
    pages = read_pages(folder)
    if not pages:
        return [f"{folder} holds no page"]
    faults = []
    for name, page in pages.items():
        for row in page.text_rows:
            faults.append(f"{name}: a table left as text: {row.strip()[:60]}")
        for target in page.targets:
            if re.match(r"[a-z]+:", target):
                continue
            path, _, fragment = target.partition("#")
            path = urllib.parse.unquote(path)
            if path.endswith(".md"):
                faults.append(f"{name}: links Markdown: {target}")
                continue
            resolved = os.path.normpath(os.path.join(folder, path)) if path else os.path.join(folder, name)
            if not os.path.exists(resolved):
                faults.append(f"{name}: {target}: no such file")
            elif fragment and resolved.endswith(".html"):
                ids = pages[os.path.basename(resolved)].ids if os.path.dirname(resolved) == os.path.normpath(folder) else set()
                if fragment not in ids:
                    faults.append(f"{name}: {target}: no heading with that id")
    return faults


def main():
    faults = faults_of(sys.argv[1])
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
