#!/usr/bin/env python3
"""Checks the links of README.md and docs/*.md: every relative link leads to a file of the
checkout, and every #anchor to a heading of its page (named as GitHub names it). Paths of the
checkout written as code (`scripts/stress.sh`, `examples/zolt/demo.lmc`) must exist too, so a
page does not go on naming a file that moved. Prints each fault and exits 1 when there is one.

  scripts/check-doc-links.py [page.md ...]     (default: README.md and docs/*.md)
"""
import os
import re
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Folders of the checkout a path written as code may begin with.
TREE = ("cmake/", "compilers/", "docs/", "editors/", "examples/", "lib/", "scripts/",
        "simulators/", "terminal/", "tests/", "tools/", ".ci/")
LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
CODE = re.compile(r"`([^`]+)`")


def strip_code_blocks(text):
    """The page's lines, those of its indented and fenced code blocks made empty."""
    out, fenced, indented, prev_blank = [], False, False, True
    for line in text.split("\n"):
        blank = line.strip() == ""
        if line.startswith("```"):
            fenced = not fenced
            line = ""
        elif fenced:
            line = ""
        elif line.startswith("    ") and (indented or prev_blank):
            indented = True
            line = ""
        elif not blank:
            indented = False
        out.append(line)
        prev_blank = blank
    return out


def anchors(path):
    """The anchors GitHub gives the headings of a page."""
    seen, result = {}, set()
    fenced = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("```"):
                fenced = not fenced
            if fenced:
                continue
            m = re.match(r"#{1,6} +(.*?)\s*#*\s*$", line)
            if not m:
                continue
            title = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", m.group(1))
            slug = re.sub(r"[^\w\- ]", "", title.lower()).replace(" ", "-")
            n = seen.get(slug, 0)
            seen[slug] = n + 1
            result.add(slug if n == 0 else f"{slug}-{n}")
    return result


def check(page):
    faults = []
    here = os.path.dirname(page)
    with open(page, encoding="utf-8") as f:
        lines = strip_code_blocks(f.read())
    for number, line in enumerate(lines, 1):
        where = f"{os.path.relpath(page, TOP)}:{number}"
        for target in LINK.findall(line):
            if re.match(r"[a-z]+:", target):
                continue
            file_part, _, anchor = target.partition("#")
            dest = os.path.normpath(os.path.join(here, file_part)) if file_part else page
            if not os.path.exists(dest):
                faults.append(f"{where}: {target}: no such file")
            elif anchor and (not dest.endswith(".md") or anchor not in anchors(dest)):
                faults.append(f"{where}: {target}: no heading #{anchor}")
        for code in CODE.findall(LINK.sub("", line)):
            if not code.startswith(TREE) or re.search(r"[<>*{}\s]|\.\.\.", code):
                continue
            if not os.path.exists(os.path.join(TOP, code)):
                faults.append(f"{where}: `{code}`: no such path in the checkout")
    return faults


def main():
    pages = sys.argv[1:] or [os.path.join(TOP, "README.md")] + sorted(
        os.path.join(TOP, "docs", p) for p in os.listdir(os.path.join(TOP, "docs"))
        if p.endswith(".md"))
    faults = [f for page in pages for f in check(os.path.abspath(page))]
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
