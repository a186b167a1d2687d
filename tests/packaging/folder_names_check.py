#!/usr/bin/env python3
"""Checks that a readme names only files that are in its folder.

    folder_names_check.py README FOLDER

Checked are the first word of every line of the readme's "In this
folder:" list and every word anywhere that holds a backslash (a path such
as docs\\windows.html or examples\\). Names the user makes (result.txt,
a request saved from `tarn example`) are neither. Prints each name that is
missing, and exits 1 if any is or the list is empty.
"""
import os
import re
import sys


def named_paths(text):
    names = set(re.findall(r"[\w.-]+\\[\w.\\-]*", text))
    listing = text.split("In this folder:", 1)
    if len(listing) == 2:
        for line in listing[1].splitlines()[1:]:
            if not line.strip():
                break
            if re.match(r"\s{1,3}\S", line):
                names.add(line.split()[0])
    return names


def main():
    readme, folder = sys.argv[1:]
    with open(readme, encoding="utf-8") as f:
        names = named_paths(f.read())
    missing = sorted(n for n in names if not os.path.exists(os.path.join(folder, *n.rstrip("\\").split("\\"))))
    for name in missing:
        print(f"{os.path.basename(readme)} names {name}, which is not in {folder}")
    if not names:
        print(f"{os.path.basename(readme)} lists no file")
    sys.exit(1 if missing or not names else 0)


if __name__ == "__main__":
    main()
