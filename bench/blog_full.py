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

def prsloom_site(root, posts, source, site_program, plain=False):
    """The starter blog as `prsloom-site new --blog` makes it, with the posts
    in place of its own; with `plain`, the same with its code not
    highlighted, which measures what the highlighting costs."""
    site = os.path.join(root, "prsloom-plain" if plain else "prsloom")
    subprocess.run([site_program, "new", site, "--blog"], check=True, stdout=subprocess.DEVNULL)
    shutil.rmtree(os.path.join(site, "posts"))
    blog_sites._link_posts(posts, source, os.path.join(site, "posts"))
    if plain:
        with open(os.path.join(site, "prsloom-md.args"), "a") as f:
            f.write("--no-highlight\n")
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


# Jekyll with the plugins that Debian ships: jekyll-paginate-v2 for the
# index and, through its autopages, the pages of each tag; jekyll-feed for the
# feed and a feed per tag; jekyll-sitemap; jekyll-toc for the table of
# contents; kramdown's rouge for the colours of code.
JEKYLL_CONFIG = """title: Velmora Bee Notes
url: https://bees.velmora.example
destination: out
permalink: /:title.html
future: true
plugins: [jekyll-paginate-v2, jekyll-feed, jekyll-sitemap, jekyll-toc]
feed:
  posts_limit: 1000000000
  tags: true
pagination:
  enabled: true
  per_page: 10
  permalink: /page/:num/
  sort_field: date
  sort_reverse: true
autopages:
  enabled: true
  tags:
    enabled: true
    layouts: [tag.html]
    title: Posts tagged :tag
    permalink: /tag/:tag
  categories: {enabled: false}
  collections: {enabled: false}
defaults:
  - scope: {path: "", type: posts}
    values: {layout: post, toc: true}
"""

JEKYLL_HEAD = ('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<title>{{ page.title }}</title>\n'
               '<link rel="stylesheet" href="/style.css">\n'
               '<link rel="alternate" type="application/atom+xml" href="/feed.xml">\n</head>\n<body>\n<main>\n')
JEKYLL_FOOT = ('</main>\n<footer><p>Velmora Beekeepers · <a href="/tags.html">Tags</a> · '
               '<a href="/feed.xml">Feed</a></p></footer>\n</body>\n</html>\n')

JEKYLL_POST = "---\nlayout: null\n---\n" + JEKYLL_HEAD + """<article>
<h1>{{ page.title }}</h1>
<p class="meta"><time datetime="{{ page.date | date: "%Y-%m-%d" }}">{{ page.date | date: "%-d %B %Y" }}</time> · {{ content | number_of_words | divided_by: 200 | plus: 1 }} min read ·{% for tag in page.tags %} <a href="/tag/{{ tag | slugify }}/">{{ tag }}</a>{% endfor %}</p>
<nav class="toc">{{ content | toc_only }}</nav>
{{ content | inject_anchors }}</article>
<nav class="neighbours">
{% if page.previous %}<a rel="prev" href="{{ page.previous.url }}">{{ page.previous.title }}</a>{% endif %}
{% if page.next %}<a rel="next" href="{{ page.next.url }}">{{ page.next.title }}</a>{% endif %}
</nav>
""" + JEKYLL_FOOT

# The index and every tag's pages: their posts ten a page.
JEKYLL_LIST = """<ul class="posts">
{% for post in paginator.posts %}<li><time datetime="{{ post.date | date: "%Y-%m-%d" }}">{{ post.date | date: "%-d %B %Y" }}</time> <a href="{{ post.url }}">{{ post.title }}</a>
<p>{{ post.excerpt | strip_html }}</p></li>
{% endfor %}</ul>
<nav class="pager">{% if paginator.previous_page %}<a rel="prev" href="{{ paginator.previous_page_path }}">Newer posts</a>{% endif %}
<span>Page {{ paginator.page }} of {{ paginator.total_pages }}</span>
{% if paginator.next_page %}<a rel="next" href="{{ paginator.next_page_path }}">Older posts</a>{% endif %}</nav>
"""

JEKYLL_TAGS = "---\nlayout: null\ntitle: Tags\npermalink: /tags.html\n---\n" + JEKYLL_HEAD + """<h1>Tags</h1>
<ul class="terms">
{% assign names = site.tags | sort %}{% for tag in names %}<li><a href="/tag/{{ tag[0] | slugify }}/">{{ tag[0] }}</a> ({{ tag[1].size }})</li>
{% endfor %}</ul>
""" + JEKYLL_FOOT


def jekyll_site(root, posts, source):
    site = os.path.join(root, "jekyll")
    blog_sites._link_posts(posts, source, os.path.join(site, "_posts"), lambda p: "%s-%s.md" % (p.date, p.slug))
    _write(os.path.join(site, "_config.yml"), JEKYLL_CONFIG)
    _write(os.path.join(site, "_layouts", "post.html"), JEKYLL_POST)
    _write(os.path.join(site, "_layouts", "tag.html"),
           "---\nlayout: null\n---\n" + JEKYLL_HEAD + "<h1>{{ page.title }}</h1>\n" + JEKYLL_LIST + JEKYLL_FOOT)
    _write(os.path.join(site, "index.html"), "---\nlayout: null\ntitle: All posts\npagination:\n  enabled: true\n---\n"
           + JEKYLL_HEAD + "<h1>All posts</h1>\n" + JEKYLL_LIST + JEKYLL_FOOT)
    _write(os.path.join(site, "tags.html"), JEKYLL_TAGS)
    return site


# Eleventy 3 with its own plugins: eleventy-plugin-syntaxhighlight (Prism)
# for the colours of code and eleventy-plugin-rss for the feeds' dates and
# addresses; its pagination makes the index's pages and, over a collection of
# every tag's pages of ten, the tags' pages. It has no table of contents of
# its own, so its posts have none.
ELEVENTY_CONFIG = """import syntaxHighlight from "@11ty/eleventy-plugin-syntaxhighlight";
import rss from "@11ty/eleventy-plugin-rss";

const newestFirst = (a, b) => b.date - a.date || a.url.localeCompare(b.url);

// Every tag, in order, with its posts newest first.
function tags(all) {
  const byTag = new Map();
  for (const post of all.getFilteredByGlob("posts/*.md").sort(newestFirst))
    for (const tag of post.data.tags || []) {
      if (!byTag.has(tag)) byTag.set(tag, []);
      byTag.get(tag).push(post);
    }
  return [...byTag.keys()].sort().map((tag) => ({tag, posts: byTag.get(tag)}));
}

export default function (config) {
  config.addPlugin(syntaxHighlight);
  config.addPlugin(rss);
  config.addFilter("day", (d) => d.toISOString().slice(0, 10));
  config.addFilter("longDay", (d) => d.toLocaleDateString("en-GB", {day: "numeric", month: "long", year: "numeric", timeZone: "UTC"}));
  config.addFilter("minutes", (html) => Math.floor(html.split(/\\s+/).length / 200) + 1);
  config.addFilter("summary", (html) => (html.match(/<p>([\\s\\S]*?)<\\/p>/) || ["", ""])[1].replace(/<[^>]*>/g, ""));
  // A post's neighbours, through an index of the list built once, rather
  // than a search of the whole list for every post.
  const places = new WeakMap();
  config.addFilter("neighbour", (list, url, step) => {
    let place = places.get(list);
    if (!place) {
      place = new Map(list.map((p, k) => [p.url, k]));
      places.set(list, place);
    }
    return list[place.get(url) + step];
  });
  config.addCollection("posts", (all) => all.getFilteredByGlob("posts/*.md").sort(newestFirst));
  config.addCollection("tagList", tags);
  config.addCollection("tagPages", (all) => tags(all).flatMap(({tag, posts}) => {
    const pages = [];
    for (let k = 0; k < posts.length; k += 10)
      pages.push({tag, number: k / 10 + 1, last: Math.ceil(posts.length / 10), posts: posts.slice(k, k + 10)});
    return pages;
  }));
  return {dir: {input: ".", output: "out", includes: "_includes"},
          markdownTemplateEngine: false, htmlTemplateEngine: "njk"};
}
"""

ELEVENTY_HEAD = ('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<title>{{ title }}</title>\n'
                 '<link rel="stylesheet" href="style.css">\n'
                 '<link rel="alternate" type="application/atom+xml" href="feed.xml">\n</head>\n<body>\n<main>\n')
ELEVENTY_FOOT = ('</main>\n<footer><p>Velmora Beekeepers · <a href="tags.html">Tags</a> · '
                 '<a href="feed.xml">Feed</a></p></footer>\n</body>\n</html>\n')

ELEVENTY_POST = ELEVENTY_HEAD + """<article>
<h1>{{ title }}</h1>
<p class="meta"><time datetime="{{ page.date | day }}">{{ page.date | longDay }}</time> · {{ content | minutes }} min read ·{% for tag in tags %} <a href="tag-{{ tag }}.html">{{ tag }}</a>{% endfor %}</p>
{{ content | safe }}</article>
<nav class="neighbours">
{% set newer = collections.posts | neighbour(page.url, -1) %}{% if newer %}<a rel="prev" href="{{ newer.fileSlug }}.html">{{ newer.data.title }}</a>{% endif %}
{% set older = collections.posts | neighbour(page.url, 1) %}{% if older %}<a rel="next" href="{{ older.fileSlug }}.html">{{ older.data.title }}</a>{% endif %}
</nav>
""" + ELEVENTY_FOOT

# The posts of one page of a list, and the links to its neighbours:
# `items`, `number`, `last` and `base` are set before it.
ELEVENTY_LIST = """<ul class="posts">
{% for post in items %}<li><time datetime="{{ post.date | day }}">{{ post.date | longDay }}</time> <a href="{{ post.fileSlug }}.html">{{ post.data.title }}</a>
<p>{{ post.content | summary | safe }}</p></li>
{% endfor %}</ul>
<nav class="pager">{% if number > 1 %}<a rel="prev" href="{{ base }}{% if number > 2 %}-{{ number - 1 }}{% endif %}.html">Newer posts</a>{% endif %}
<span>Page {{ number }} of {{ last }}</span>
{% if number < last %}<a rel="next" href="{{ base }}-{{ number + 1 }}.html">Older posts</a>{% endif %}</nav>
"""

ELEVENTY_INDEX = """---
pagination: {data: collections.posts, size: 10, alias: items}
permalink: "index{% if pagination.pageNumber > 0 %}-{{ pagination.pageNumber + 1 }}{% endif %}.html"
title: All posts
---
""" + ELEVENTY_HEAD + """<h1>All posts</h1>
{% set number = pagination.pageNumber + 1 %}{% set last = pagination.pages.length %}{% set base = "index" %}""" + \
    ELEVENTY_LIST + ELEVENTY_FOOT

ELEVENTY_TAG_PAGES = """---
pagination: {data: collections.tagPages, size: 1, alias: chunk}
permalink: "tag-{{ chunk.tag }}{% if chunk.number > 1 %}-{{ chunk.number }}{% endif %}.html"
eleventyComputed: {title: "Posts tagged {{ chunk.tag }}"}
---
""" + ELEVENTY_HEAD + """<h1>{{ title }}</h1>
{% set items = chunk.posts %}{% set number = chunk.number %}{% set last = chunk.last %}{% set base = "tag-" + chunk.tag %}""" + \
    ELEVENTY_LIST + ELEVENTY_FOOT

# A feed of `posts` (Atom, each post's whole content).
ELEVENTY_FEED_BODY = """<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom">
<title>{{ feedTitle }}</title>
<link href="{{ page.url | absoluteUrl(base) }}" rel="self"/>
<id>{{ page.url | absoluteUrl(base) }}</id>
<updated>{{ posts | getNewestCollectionItemDate | dateToRfc3339 }}</updated>
{% for post in posts %}<entry>
<title>{{ post.data.title }}</title>
<link href="{{ post.url | absoluteUrl(base) }}"/>
<id>{{ post.url | absoluteUrl(base) }}</id>
<updated>{{ post.date | dateToRfc3339 }}</updated>
<content type="html">{{ post.content | escape }}</content>
</entry>
{% endfor %}</feed>
"""

ELEVENTY_FEED = """---
permalink: feed.xml
eleventyExcludeFromCollections: true
base: https://bees.velmora.example/
feedTitle: Velmora Bee Notes
---
{% set posts = collections.posts %}""" + ELEVENTY_FEED_BODY

ELEVENTY_TAG_FEEDS = """---
pagination: {data: collections.tagList, size: 1, alias: entry}
permalink: "tag-{{ entry.tag }}.xml"
eleventyExcludeFromCollections: true
base: https://bees.velmora.example/
---
{% set posts = entry.posts %}{% set feedTitle = "Velmora Bee Notes: " + entry.tag %}""" + ELEVENTY_FEED_BODY

ELEVENTY_TAGS = """---
permalink: tags.html
title: Tags
---
""" + ELEVENTY_HEAD + """<h1>Tags</h1>
<ul class="terms">
{% for entry in collections.tagList %}<li><a href="tag-{{ entry.tag }}.html">{{ entry.tag }}</a> ({{ entry.posts.length }})</li>
{% endfor %}</ul>
""" + ELEVENTY_FOOT

ELEVENTY_SITEMAP = """---
permalink: sitemap.xml
eleventyExcludeFromCollections: true
base: https://bees.velmora.example/
---
<?xml version="1.0" encoding="utf-8"?>
<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">
{% for item in collections.all %}<url><loc>{{ item.url | absoluteUrl(base) }}</loc><lastmod>{{ item.date | day }}</lastmod></url>
{% endfor %}</urlset>
"""


def eleventy_site(root, posts, source, modules):
    """The site of eleventy, whose plugins its configuration imports from
    `modules`, the node_modules folder that eleventy was installed into."""
    site = os.path.join(root, "eleventy")
    os.makedirs(site)
    os.symlink(modules, os.path.join(site, "node_modules"))
    blog_sites._link_posts(posts, source, os.path.join(site, "posts"))
    _write(os.path.join(site, "posts", "posts.11tydata.js"),
           'module.exports = {layout: "post.njk", permalink: (data) => data.page.fileSlug + ".html"};\n')
    _write(os.path.join(site, "eleventy.config.mjs"), ELEVENTY_CONFIG)
    _write(os.path.join(site, "_includes", "post.njk"), ELEVENTY_POST)
    for name, text in (("index.njk", ELEVENTY_INDEX), ("tagpages.njk", ELEVENTY_TAG_PAGES),
                       ("feed.njk", ELEVENTY_FEED), ("tagfeeds.njk", ELEVENTY_TAG_FEEDS),
                       ("tags.njk", ELEVENTY_TAGS), ("sitemap.njk", ELEVENTY_SITEMAP)):
        _write(os.path.join(site, name), text)
    return site


# ---------------------------------------------------------------- checks

POST_PAGE = re.compile(r"p\d{6}\.html")
CODE_BLOCK = re.compile(r"<pre[^>]*>.*?</pre>", re.S)


def _files(out):
    for folder, _, names in os.walk(out):
        for name in names:
            yield os.path.relpath(os.path.join(folder, name), out)


# Where each tool puts what the checks count, as patterns of paths within
# its output: a tag's first page, a later page of a tag, a tag's feed, a later
# page of the index; and the main feed with the mark of its entries.
LAYOUTS = {
    "hugo": {"tag page": r"tags/[^/]+\.html", "later tag page": r"tags/[^/]+/page/([2-9]|\d\d+)\.html",
             "tag feed": r"tags/[^/]+/index\.xml",
             # page/1.html only sends a browser on to the home page.
             "later index page": r"page/([2-9]|\d\d+)\.html", "feed": "index.xml", "entry": "<item>"},
    "jekyll": {"tag page": r"tag/[^/]+/index\.html", "later tag page": r"tag/[^/]+/page/\d+/index\.html",
               "tag feed": r"feed/by_tag/[^/]+\.xml", "later index page": r"page/\d+/index\.html",
               "feed": "feed.xml", "entry": "<entry"},
    # prsloom's starter, and eleventy's site, which follows its names.
    "prsloom": {"tag page": r"tag-[^/-]+\.html", "later tag page": r"tag-[^/-]+-\d+\.html",
                "tag feed": r"tag-[^/]+\.xml", "later index page": r"index-\d+\.html",
                "feed": "feed.xml", "entry": "<entry>"},
}


def layout(tool):
    return LAYOUTS.get(tool, LAYOUTS["prsloom"])


def count_output(tool, out, posts):
    """What a tool's output holds: post pages, tags' first pages, tag pages in
    all, tag feeds and their entries, entries of the main feed, pages of the
    index, and whether sampled posts' code is coloured ("coloured", "plain",
    "mixed" or "missing"). Returns a dict."""
    where = layout(tool)
    files = list(_files(out))
    matching = lambda key: [f for f in files if re.fullmatch(where[key], f)]
    pages = [f for f in files if POST_PAGE.fullmatch(f)]
    tag_feeds = matching("tag feed")
    tag_entries = 0
    for name in tag_feeds:
        with open(os.path.join(out, name), encoding="utf-8") as f:
            tag_entries += f.read().count(where["entry"])
    with open(os.path.join(out, where["feed"]), encoding="utf-8") as f:
        entries = f.read().count(where["entry"])
    # Every code block of the sampled posts coloured, or every one plain.
    kinds = set()
    for p in random.Random(6).sample(posts, min(6, len(posts))):
        with open(os.path.join(out, p.slug + ".html"), encoding="utf-8") as f:
            page = f.read()
        blocks = CODE_BLOCK.findall(page)
        if not blocks or p.title not in page:
            kinds.add("missing")
        kinds |= {"coloured" if "<span class=" in b else "plain" for b in blocks}
    code = kinds.pop() if len(kinds) == 1 else "mixed" if kinds else "missing"
    tag_pages = matching("tag page")
    return {"posts": len(pages), "tags": len(tag_pages), "tag pages": len(tag_pages) + len(matching("later tag page")),
            "tag feeds": len(tag_feeds), "tag feed entries": tag_entries, "feed entries": entries,
            "index pages": 1 + len(matching("later index page")), "code": code}


def check_full_blog(tool, out, posts, coloured=True):
    """None when `tool` made the whole blog of `posts`, its code coloured
    (else plain), and what is wrong otherwise."""
    for needed in (out, os.path.join(out, layout(tool)["feed"]), os.path.join(out, "index.html")):
        if not os.path.exists(needed):
            return "%s: no %s" % (tool, needed)
    got = count_output(tool, out, posts)
    tagged = {}
    for p in posts:
        for t in p.tags:
            tagged[t] = tagged.get(t, 0) + 1
    want = {"posts": len(posts), "tags": len(tagged), "tag pages": sum((n + 9) // 10 for n in tagged.values()),
            "tag feeds": len(tagged), "tag feed entries": sum(tagged.values()), "feed entries": len(posts),
            "index pages": (len(posts) + 9) // 10, "code": "coloured" if coloured else "plain"}
    wrong = ["%s %s, not %s" % (key, got[key], want[key]) for key in want if got[key] != want[key]]
    return "%s: %s" % (tool, "; ".join(wrong)) if wrong else None
