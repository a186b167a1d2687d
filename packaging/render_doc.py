#!/usr/bin/env python3
"""One Markdown document as a standalone HTML page of the packages' docs.

    render_doc.py CMARK_GFM INPUT OUTPUT PAGE...

PAGE... are every document the packages ship (INPUT among them); their
pages lie side by side in one folder, with the images beside them and the
example requests in ../examples, in the Windows zip (docs\\, examples\\)
as under /usr/share/doc/tarn (html/, examples/).

cmark-gfm renders the text with GitHub's table extension; then every
heading gets GitHub's id, so links such as requests.html#the-json-form land
on their heading. Links to the shipped documents (docs/x.md, x.md#part)
point at their pages and images at the file beside the page; a link to a
document the packages do not ship (a developer doc of the source) keeps its
text and loses its target. The line "<!-- user docs -->" becomes a list of
the other pages, each named by its first heading, so the front page lists
whatever the packages ship.
"""
import html
import os
import re
import subprocess
import sys

LINK = re.compile(r"(!?)\[((?:[^\[\]]|\[[^\]]*\])*)\]\(([^)\s]+)\)")
HEADING = re.compile(r"<h([1-6])>(.*?)</h\1>", re.S)
TAG = re.compile(r"<[^>]+>")
INDEX_MARK = "<!-- user docs -->"


def page_name(path):
    return os.path.splitext(os.path.basename(path))[0] + ".html"


def first_heading(path):
    with open(path, encoding="utf-8") as source:
        for line in source:
            if line.startswith("#"):
                return line.lstrip("#").strip().replace("`", "")
    return page_name(path)


def rewrite_links(text, shipped):
    """Points the Markdown links of the source tree at the packaged files."""

    def rewrite(match):
        bang, label, target = match.groups()
        if re.match(r"[a-z]+:", target) or target.startswith("#"):
            return match.group(0)
        path, _, fragment = target.partition("#")
        fragment = "#" + fragment if fragment else ""
        name = os.path.basename(path)
        if bang:
            return f"![{label}]({name})"
        if path.endswith(".md"):
            if name not in shipped:
                return label
            return f"[{label}]({page_name(name)}{fragment})"
        return match.group(0)

    return LINK.sub(rewrite, text)


def slug(text, seen):
    """GitHub's heading id: lower case, punctuation dropped, spaces to
    hyphens, -1, -2... for repeats."""
    words = html.unescape(TAG.sub("", text)).strip().lower()
    base = re.sub(r"[^\w\- ]", "", words).replace(" ", "-")
    candidate, n = base, 0
    while candidate in seen:
        n += 1
        candidate = f"{base}-{n}"
    seen.add(candidate)
    return candidate


def add_heading_ids(body):
    seen = set()
    return HEADING.sub(lambda m: f'<h{m[1]} id="{slug(m[2], seen)}">{m[2]}</h{m[1]}>', body)


def index_of(pages, this):
    items = [f"- [{first_heading(p)}]({page_name(p)})" for p in pages if os.path.abspath(p) != os.path.abspath(this)]
    return "\n".join(items) + "\n"


def main():
    cmark, source, output, *pages = sys.argv[1:]
    shipped = {os.path.basename(p) for p in pages}
    with open(source, encoding="utf-8") as f:
        text = f.read()
    text = text.replace(INDEX_MARK, index_of(pages, source))
    text = rewrite_links(text, shipped)
    body = subprocess.run([cmark, "--to", "html", "--unsafe", "-e", "table", "-e", "autolink", "-e", "strikethrough"],
                          input=text.encode("utf-8"), stdout=subprocess.PIPE, check=True).stdout.decode("utf-8")
    title = html.escape(first_heading(source))
    page = ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
            f"<title>Tarn: {title}</title>\n"
            "<style>body{max-width:60em;margin:auto;padding:1em;font-family:sans-serif}"
            "pre,code{background:#f4f4f4}pre{overflow-x:auto}table{border-collapse:collapse}"
            "td,th{border:1px solid #ccc;padding:0 .4em}img{max-width:100%}</style>\n"
            f"</head><body>\n{add_heading_ids(body)}</body></html>\n")
    with open(output, "w", encoding="utf-8", newline="\n") as f:
        f.write(page)


if __name__ == "__main__":
    main()
