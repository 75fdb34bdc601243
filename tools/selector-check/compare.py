#!/usr/bin/python3
"""Compares the program's CSS selectors with soupsieve (BeautifulSoup with html5lib) on pages and
selectors given here. Not part of the test suite: it needs python3-bs4, python3-soupsieve and
python3-html5lib (Debian) and the built tessarine-selector-check.

    /usr/bin/python3 tools/selector-check/compare.py [build/tools/tessarine-selector-check]
"""
import subprocess
import sys
import tempfile

import bs4
import soupsieve

PAGES = [
    """<!DOCTYPE html><html><head><title>t</title></head><body>
<div id="wrap" class="box main" lang="zh-CN"><h1 id="h">书名</h1>
<dl id="list" class="chapter-list"><dt id="dt1">最新章节</dt>
<dd id="n1"><a id="na1" href="/1/9.html">第九章</a></dd><dt id="dt2">正文</dt>
<dd id="c1" class="odd"><a id="a1" class="chapter-li-a" href="/1/1.html">第一章</a></dd>
<dd id="c2"><a id="a2" class="chapter-li-a" href="javascript:void(0)">第二章</a></dd>
<dd id="c3" class="odd"><a id="a3" class="chapter-li-a vip" href="/1/3.HTML" title="Chapter Three">第三章</a></dd>
<dd id="c4"><span id="s4"></span></dd></dl>
<ul id="u1"><li id="l1">x</li></ul>
<ul id="u2"><li id="l2"><a id="b1" href="/p/1">1</a></li><li id="l3"><a id="b2" href="/p/2" rel="next prev">2</a></li><li id="l4"><!-- c --></li></ul>
<p id="p1" data-x="" data-lang="en-US">text</p><p id="p2" data-lang="en">more</p></div></body></html>""",
    """<html><body><table><tr><td>1</td><td class="a b">2</td></tr><tr><td>3</td></tr></table>
<div><p>a<p class="x">b<p>c</div><section><h2>x</h2><article><h2>y</h2><p>z</p></article></section>
<ol><li>1<li>2<li>3<li>4<li>5<li>6<li>7</ol></body></html>""",
]

SELECTORS = """dd
DD
#list *
DIV#wrap
#\\77 rap
.odd
a.chapter-li-a.vip
[title]
[data-x='']
a[HREF='/p/1']
[href="/1/1.HTML" i]
[class~=vip]
[lang|=zh]
[data-lang|=en]
[href^='/1/']
[href$='.html']
[href$='.html' i]
[href*=javascript]
[href^='']
dl > dd > a
body a
dt + dd
dt ~ dd
dt ~ dd ~ dd
#dt2 ~ dd a
dt:not(:first-child) + dd a
ul li:nth-child(2) a
dt:first-child
li:last-child
li:only-child
dd:nth-child(odd)
dd:nth-child(EVEN)
dd:nth-child(2n+4)
dd:nth-child(-n+4)
dd:nth-child(0n+5)
dd:nth-last-child(1)
dd:nth-of-type(3n)
dd:nth-last-of-type(2)
dd:first-of-type
dd:last-of-type
h1:only-of-type
:empty
:root
a:not([href^='javascript:'])
a:not(.vip, [href^=javascript])
a:not(dd > a)
:is(h1, dt)
:where(#u1, #u2) > li
dd, dd a, .odd
td
tr > td:last-child
table td.a.b
div > p + p
p ~ p.x
section h2
section > h2
article :first-child
li:nth-child(3n+1)
li:nth-last-child(-n+2)
li:nth-of-type(even):not(:last-child)
:not(li):only-child
*:first-of-type:last-of-type""".split("\n")


# Where soupsieve 2.3 answers otherwise than the selector standard and browsers do: an empty value
# of ^= matches nothing there (soupsieve: everything with the attribute), and an only child is the
# first child of its parent for :nth-child(3n+1) and the last for :nth-last-child(-n+2)
# (soupsieve leaves it out).
KNOWN = {
    (1, "[href^='']"),
    (1, "li:nth-child(3n+1)"),
    (1, "li:nth-last-child(-n+2)"),
}


def engine_answers(check, page):
    with tempfile.NamedTemporaryFile("w", suffix=".html", encoding="utf-8", delete=False) as f:
        f.write(page)
    out = subprocess.run([check, f.name], input="\n".join(SELECTORS) + "\n", capture_output=True,
                         text=True, check=True).stdout
    return out.split("\n")[: len(SELECTORS)]


def soupsieve_answers(page):
    soup = bs4.BeautifulSoup(page, "html5lib")
    elements = soup.find_all(True)
    place = {id(e): i for i, e in enumerate(elements)}
    answers = []
    for s in SELECTORS:
        found = soupsieve.select(s, soup)
        answers.append(" ".join(str(place[id(e)]) for e in sorted(found, key=lambda e: place[id(e)])))
    return answers


def main():
    check = sys.argv[1] if len(sys.argv) > 1 else "build/tools/tessarine-selector-check"
    differences = known = 0
    for number, page in enumerate(PAGES, 1):
        ours = engine_answers(check, page)
        theirs = soupsieve_answers(page)
        for selector, a, b in zip(SELECTORS, ours, theirs):
            if a == b:
                continue
            if (number, selector) in KNOWN:
                known += 1
                continue
            differences += 1
            print(f"page {number}: {selector!r}: ours [{a}] soupsieve [{b}]")
    print(f"{len(PAGES) * len(SELECTORS)} answers compared, {differences} different "
          f"(and {known} where soupsieve departs from the standard)")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
