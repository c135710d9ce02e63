"""The full blog of W6 for compare.py: generated posts of 3 to 8 tags, each
with code blocks, built by the starter blog that `prsloom-site new --blog`
makes and by each peer with the same features: a page per post with
highlighted code, the index ten posts a page, a page and a feed per tag, an
index of the tags, the feed of every post and the sitemap. Beside them the
Markdown floors of W5: one core, and one process per core.
"""

import os
import random
import re
import shutil
import subprocess

import blog_sites

TAGS = blog_sites.VOCABULARY[:blog_sites.VOCABULARY.index("the")]  # the nouns
LANGUAGES = ("python", "c", "javascript", "sh")


def _code(rng, language):
    """A fenced code block of a few lines, drawn fresh for every post, so
    that no two posts share their code by chance."""
    word = lambda: rng.choice(blog_sites.VOCABULARY)
    lines = []
    for k in range(rng.randint(3, 9)):
        if language == "python":
            lines.append("    total += weigh('%s', %d)  # %s" % (word(), rng.randint(0, 999), word()))
        elif language == "c":
            lines.append("  if (hive[%d].%s > %d) count += 1; /* %s */" % (k, word(), rng.randint(0, 99), word()))
        elif language == "javascript":
            lines.append("  const %s%d = frames.filter((f) => f.%s > %d); // %s" % (
                word(), k, word(), rng.randint(0, 99), word()))
        else:
            lines.append("grep -c '%s' hive-%d.log | tee -a %s.txt" % (word(), rng.randint(0, 99), word()))
    head = {"python": "def weigh_all(frames):\n    total = 0\n",
            "c": "int count_frames(void) {\n  int count = 0;\n",
            "javascript": "function heavy(frames) {\n",
            "sh": "#!/bin/sh\n"}[language]
    tail = {"python": "\n    return total", "c": "\n  return count;\n}", "javascript": "\n}", "sh": ""}[language]
    return "```%s\n%s%s%s\n```\n\n" % (language, head, "\n".join(lines), tail)


class Post:
    def __init__(self, slug, title, date, tags):
        self.slug, self.title, self.date, self.tags = slug, title, date, tags


def make_posts(folder, count, seed):
    """Writes `count` posts into `folder` and returns them in file-name order:
    4 to 7 KB of Markdown each, with 3 to 8 tags and 1 to 3 code blocks."""
    rng = random.Random(seed)
    blocks = [b for b in blog_sites._blocks(rng) if not b.startswith("```")]
    os.makedirs(folder, exist_ok=True)
    posts = []
    for n in range(1, count + 1):
        slug = "p%06d" % n
        title = "Notes %d on the %s and the %s" % (n, rng.choice(blog_sites.VOCABULARY),
                                                   rng.choice(blog_sites.VOCABULARY))
        date = "%04d-%02d-%02d" % (rng.randint(2000, 2025), rng.randint(1, 12), rng.randint(1, 28))
        tags = rng.sample(TAGS, rng.randint(3, 8))
        size = rng.randint(4000, 7000)
        parts = ["---\ntitle: %s\ndate: %s\ntags:\n%s---\n" % (title, date, "".join("  - %s\n" % t for t in tags))]
        code = [_code(rng, rng.choice(LANGUAGES)) for _ in range(rng.randint(1, 3))]
        total = len(parts[0]) + sum(len(c) for c in code)
        while total < size:
            block = rng.choice(blocks)
            parts.append(block)
            total += len(block)
        for c in code:
            parts.insert(rng.randint(1, len(parts)), c)
        with open(os.path.join(folder, slug + ".md"), "w") as f:
            f.write("".join(parts))
        posts.append(Post(slug, title, date, tags))
    return posts


def _write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


# ---------------------------------------------------------------- the tools' sites

def prsloom_site(root, posts, source, site_program):
    """The starter blog as `prsloom-site new --blog` makes it, with the posts
    in place of its own."""
    site = os.path.join(root, "prsloom")
    subprocess.run([site_program, "new", site, "--blog"], check=True, stdout=subprocess.DEVNULL)
    shutil.rmtree(os.path.join(site, "posts"))
    blog_sites._link_posts(posts, source, os.path.join(site, "posts"))
    blog_sites._write_clean_script(site)
    return site


def floor_site(root, posts, source):
    return blog_sites.floor_site(root, posts, source)


HUGO_CONFIG = '''baseURL = "https://bees.velmora.example/"
uglyURLs = true
publishDir = "out"
title = "Velmora Bee Notes"
buildFuture = true
paginate = 10
disableKinds = ["section", "robotsTXT", "404"]
[taxonomies]
tag = "tags"
[outputs]
home = ["HTML", "RSS"]
taxonomy = ["HTML"]
term = ["HTML", "RSS"]
[markup.goldmark.renderer]
unsafe = true
[markup.highlight]
codeFences = true
noClasses = false
'''

HUGO_HEAD = ('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<title>{{ .Title }}</title>\n'
             '<link rel="stylesheet" href="/style.css">\n'
             '<link rel="alternate" type="application/atom+xml" href="/index.xml">\n</head>\n<body>\n<main>\n')
HUGO_FOOT = ('</main>\n<footer><p>Velmora Beekeepers · <a href="/tags.html">Tags</a> · '
             '<a href="/index.xml">Feed</a></p></footer>\n</body>\n</html>\n')

HUGO_SINGLE = HUGO_HEAD + '''<article>
<h1>{{ .Title }}</h1>
<p class="meta"><time datetime="{{ .Date.Format "2006-01-02" }}">{{ .Date.Format "2 January 2006" }}</time> · {{ .ReadingTime }} min read ·{{ range .GetTerms "tags" }} <a href="{{ .RelPermalink }}">{{ .LinkTitle }}</a>{{ end }}</p>
<nav class="toc">{{ .TableOfContents }}</nav>
{{ .Content }}</article>
<nav class="neighbours">
{{ with .PrevInSection }}<a rel="prev" href="{{ .RelPermalink }}">{{ .Title }}</a>{{ end }}
{{ with .NextInSection }}<a rel="next" href="{{ .RelPermalink }}">{{ .Title }}</a>{{ end }}
</nav>
''' + HUGO_FOOT

# The home page and every term: their posts ten a page; the tags' index: every tag with its count.
HUGO_LIST = HUGO_HEAD + '''{{ if eq .Kind "taxonomy" }}<h1>Tags</h1>
<ul class="terms">
{{ range .Data.Terms.Alphabetical }}<li><a href="{{ .Page.RelPermalink }}">{{ .Page.Title }}</a> ({{ .Count }})</li>
{{ end }}</ul>
{{ else }}<h1>{{ if .IsHome }}All posts{{ else }}{{ .Title }}{{ end }}</h1>
{{ $pager := .Paginate .RegularPages.ByDate.Reverse }}<ul class="posts">
{{ range $pager.Pages }}<li><time datetime="{{ .Date.Format "2006-01-02" }}">{{ .Date.Format "2 January 2006" }}</time> <a href="{{ .RelPermalink }}">{{ .Title }}</a>
<p>{{ .Summary }}</p></li>
{{ end }}</ul>
<nav class="pager">{{ with $pager.Prev }}<a rel="prev" href="{{ .URL }}">Newer posts</a>{{ end }}
<span>Page {{ $pager.PageNumber }} of {{ $pager.TotalPages }}</span>
{{ with $pager.Next }}<a rel="next" href="{{ .URL }}">Older posts</a>{{ end }}</nav>
{{ end }}''' + HUGO_FOOT

# Every post of the feed, with its whole content, as the starter's feeds have.
HUGO_RSS = '''<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0"><channel>
<title>{{ .Site.Title }}</title><link>{{ .Permalink }}</link>
{{ range .RegularPages.ByDate.Reverse }}<item>
<title>{{ .Title }}</title><link>{{ .Permalink }}</link><guid>{{ .Permalink }}</guid>
<pubDate>{{ .Date.Format "Mon, 02 Jan 2006 15:04:05 -0700" }}</pubDate>
<description>{{ .Summary | html }}</description>
<content:encoded>{{ .Content | html }}</content:encoded>
</item>
{{ end }}</channel></rss>
'''


def hugo_site(root, posts, source):
    site = os.path.join(root, "hugo")
    blog_sites._link_posts(posts, source, os.path.join(site, "content"))
    _write(os.path.join(site, "config.toml"), HUGO_CONFIG)
    _write(os.path.join(site, "layouts", "_default", "single.html"), HUGO_SINGLE)
    _write(os.path.join(site, "layouts", "_default", "list.html"), HUGO_LIST)
    _write(os.path.join(site, "layouts", "_default", "rss.xml"), HUGO_RSS)
    return site


# ---------------------------------------------------------------- checks

POST_PAGE = re.compile(r"p\d{6}\.html")
CODE_BLOCK = re.compile(r"<pre[^>]*>.*?</pre>", re.S)


def _files(out):
    for folder, _, names in os.walk(out):
        for name in names:
            yield os.path.relpath(os.path.join(folder, name), out)


def count_output(tool, out, posts):
    """What a tool's output holds: post pages, tag pages (the first page of
    each tag), tag feeds, entries of the main feed, pages of the index, and
    whether sampled posts' code is coloured. Returns a dict."""
    files = list(_files(out))
    pages = [f for f in files if POST_PAGE.fullmatch(os.path.basename(f)) and os.sep not in f]
    if tool == "hugo":
        tag_pages = [f for f in files if re.fullmatch(r"tags/[^/]+\.html", f)]
        tag_feeds = [f for f in files if re.fullmatch(r"tags/[^/]+/index\.xml", f)]
        # page/1.html only sends a browser on to the home page.
        index_pages = ["index.html"] + [f for f in files if re.fullmatch(r"page/([2-9]|\d\d+)\.html", f)]
        feed, entry = "index.xml", "<item>"
    else:
        tag_pages = [f for f in files if re.fullmatch(r"tag-[^/-]+\.html", f)]
        tag_feeds = [f for f in files if re.fullmatch(r"tag-[^/]+\.xml", f)]
        index_pages = blog_sites.index_pages(out)
        feed, entry = "feed.xml", "<entry>"
    with open(os.path.join(out, feed), encoding="utf-8") as f:
        entries = f.read().count(entry)
    coloured = 0
    samples = random.Random(6).sample(posts, min(6, len(posts)))
    for p in samples:
        with open(os.path.join(out, p.slug + ".html"), encoding="utf-8") as f:
            page = f.read()
        blocks = CODE_BLOCK.findall(page)
        coloured += bool(blocks) and all("<span class=" in b for b in blocks) and p.title in page
    return {"posts": len(pages), "tags": len(tag_pages), "tag feeds": len(tag_feeds), "feed entries": entries,
            "index pages": len(index_pages), "coloured": coloured == len(samples)}


def check_full_blog(tool, out, posts):
    """None when `tool` made the whole blog of `posts`, else what is wrong."""
    for needed in (out, os.path.join(out, "feed.xml" if tool != "hugo" else "index.xml")):
        if not os.path.exists(needed):
            return "%s: no %s" % (tool, needed)
    got = count_output(tool, out, posts)
    tags = len({t for p in posts for t in p.tags})
    want = {"posts": len(posts), "tags": tags, "tag feeds": tags, "feed entries": len(posts),
            "index pages": (len(posts) + 9) // 10, "coloured": True}
    wrong = ["%s %s, not %s" % (key, got[key], want[key]) for key in want if got[key] != want[key]]
    return "%s: %s" % (tool, "; ".join(wrong)) if wrong else None
