"""The Markdown blog of W5 for compare.py: generated posts, and one site per
tool that makes a page per post and an index newest first from them, with no
highlighting of code on any side; beside them, examples/blog whole.

The posts are 4 to 7 KB of Markdown with headings, paragraphs, lists, code,
links, emphasis and now and then a table or a quote, with front matter
title, date and tags. They are made from a pool of sentences drawn once, so
that 100,000 of them take seconds; every site links the same files.
"""

import os
import random
import re
import shutil
import subprocess

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

VOCABULARY = (
    "hive bee queen brood comb frame wax honey nectar pollen super smoker veil glove swarm colony "
    "apiary season spring summer autumn winter feeding syrup fondant mite varroa treatment oxalic "
    "inspection entrance guard forager drone worker cell cap uncapped extractor jar label harvest "
    "weather rain sun wind cold warm garden meadow clover lavender lime heather orchard blossom "
    "the a an and but or so of to in on at by with from over under after before while during "
    "we they it our their this that these those some many few every each most all none "
    "checked found saw took moved added removed opened closed lifted marked fed treated noted "
    "quiet busy heavy light strong weak calm angry early late slow quick full empty clean sticky"
).split()

INLINE = ("*%s*", "**%s**", "`%s`", "[%s](https://bees.velmora.example/notes/%s.html)", "_%s_")


def _sentence(rng):
    words = [rng.choice(VOCABULARY) for _ in range(rng.randint(7, 18))]
    for _ in range(rng.randint(0, 2)):
        k = rng.randrange(len(words))
        form = rng.choice(INLINE)
        words[k] = form % ((words[k], words[k]) if form.count("%s") == 2 else words[k])
    return " ".join(words).capitalize() + "."


def _blocks(rng):
    """A pool of Markdown blocks, each with its blank line after it."""
    sentences = [_sentence(rng) for _ in range(4000)]
    blocks = []
    for _ in range(3000):
        kind = rng.random()
        if kind < 0.45:
            block = " ".join(rng.choice(sentences) for _ in range(rng.randint(2, 6)))
        elif kind < 0.6:
            block = rng.choice(("## ", "### ")) + rng.choice(sentences)[:-1]
        elif kind < 0.72:
            block = "\n".join("- " + rng.choice(sentences) for _ in range(rng.randint(2, 6)))
        elif kind < 0.8:
            block = "\n".join("%d. %s" % (k + 1, rng.choice(sentences)) for k in range(rng.randint(2, 5)))
        elif kind < 0.9:
            lines = ["weigh(%s, %d)  # %s" % (rng.choice(VOCABULARY), k, rng.choice(VOCABULARY))
                     for k in range(rng.randint(3, 8))]
            block = "```python\n" + "\n".join(lines) + "\n```"
        elif kind < 0.95:
            block = "> " + rng.choice(sentences) + "\n> " + rng.choice(sentences)
        else:
            block = "| hive | kg | note |\n|---|---|---|\n" + "\n".join(
                "| %s | %d | %s |" % (rng.choice(VOCABULARY), rng.randint(1, 40), rng.choice(VOCABULARY))
                for _ in range(rng.randint(2, 5)))
        blocks.append(block + "\n\n")
    return blocks


class Post:
    def __init__(self, slug, title, date, code):
        self.slug, self.title, self.date = slug, title, date
        self.code = code  # the post holds a fenced code block


def make_posts(folder, count, seed):
    """Writes `count` posts into `folder` and returns them, in file-name order."""
    rng = random.Random(seed)
    blocks = _blocks(rng)
    os.makedirs(folder, exist_ok=True)
    posts = []
    for n in range(1, count + 1):
        slug = "p%06d" % n
        title = "Notes %d on the %s and the %s" % (n, rng.choice(VOCABULARY), rng.choice(VOCABULARY))
        date = "%04d-%02d-%02d" % (rng.randint(2000, 2025), rng.randint(1, 12), rng.randint(1, 28))
        tags = "%s, %s" % (rng.choice(VOCABULARY), rng.choice(VOCABULARY))
        size = rng.randint(4000, 7000)
        parts = ["---\ntitle: %s\ndate: %s\ntags: %s\n---\n" % (title, date, tags)]
        total = len(parts[0])
        while total < size:
            block = rng.choice(blocks)
            parts.append(block)
            total += len(block)
        with open(os.path.join(folder, slug + ".md"), "w") as f:
            f.write("".join(parts))
        posts.append(Post(slug, title, date, any(part.startswith("```") for part in parts)))
    return posts


def _link_posts(posts, source, target, name=lambda p: p.slug + ".md"):
    os.makedirs(target, exist_ok=True)
    for p in posts:
        os.link(os.path.join(source, p.slug + ".md"), os.path.join(target, name(p)))


def _write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


HEADER = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>%s</title>\n" \
         "<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n<main>\n"
FOOTER = "</main>\n<footer><p>Velmora Beekeepers</p></footer>\n</body>\n</html>\n"


# ---------------------------------------------------------------- the tools' sites

# What W5 takes of examples/blog as it stands: the site's values, the
# defaults of a post, the templates of a post and of the index, and the
# files that start a page of the index, add a post's item to it and end it.
EXAMPLE_FILES = ("site.var", "defaults.var", "header.tpl", "footer.tpl", "post.tpl", "index.tpl",
                 "start.var", "pagestart.var", "indexstart.var", "gather.var", "indexend.var")


def prsloom_site(root, posts, source):
    """The blog of W5 made as examples/blog makes its posts and its index, in
    one pass over the posts: the example's own files, with the index on one
    page."""
    example = os.path.join(REPO, "examples", "blog")
    site = os.path.join(root, "prsloom")
    os.makedirs(os.path.join(site, "out"))
    for name in EXAMPLE_FILES:
        shutil.copy(os.path.join(example, name), site)
    # Only what the example does beyond this work is left out: its pass per
    # page of the index (here one page, so no pager), its tag pages, feed,
    # sitemap and search, and the highlighting of code, which no other side
    # of W5 does. So the scripts and the converter's arguments are written
    # here, and the rest follows the example as it changes.
    _write(os.path.join(site, "all.mak"),
           "; examples/blog's posts and index, in one pass over the posts.\n"
           "%site.var\n%w5start.var\n%start.var\n%indexstart.var\n"
           "@each_post=posts.lst#post.mak\n"
           "%site.var\n%w5start.var\n%indexend.var\n~index.tpl>out/index.html\n")
    _write(os.path.join(site, "w5start.var"),
           "; No tags' index, and the index's one page at the top.\ntaxonomy_link=tags.html\npage_root=\n")
    _write(os.path.join(site, "post.mak"),
           "; Run once per line of posts.lst: the post's page, and its item on the index.\n"
           "%defaults.var\n%^each_post^\n%site.var\n%pagestart.var\n%gather.var\n~post.tpl>out/^path^\n")
    _write(os.path.join(site, "pager.tpl"), "")
    _write(os.path.join(site, "prsloom-md.args"), "posts\n--list\nposts.lst\n--pages\nout\n--no-highlight\n")
    _link_posts(posts, source, os.path.join(site, "posts"))
    _write_clean_script(site)
    return site


def whole_example_site(root, posts, source):
    """examples/blog as it is, with the posts: tags, feed, sitemap and
    highlighted code besides the posts and the index."""
    site = os.path.join(root, "prsloom-whole")
    shutil.copytree(os.path.join(REPO, "examples", "blog"), site,
                    ignore=lambda folder, names: names if folder.endswith("posts") else [])
    _link_posts(posts, source, os.path.join(site, "posts"))
    _write_clean_script(site)
    return site


def _write_clean_script(site):
    """clean.sh, which brings `site` back to what a full build starts from:
    the posts and the site's own files; everything else, the converter's
    cache among it, is removed."""
    files = sorted(os.path.relpath(os.path.join(folder, name), site)
                   for folder, _, names in os.walk(site) for name in names)
    _write(os.path.join(site, ".manifest"), "".join("./%s\n" % name for name in sorted(files + ["clean.sh"])))
    _write(os.path.join(site, "clean.sh"),
           "find . -type f ! -name .manifest | LC_ALL=C sort | LC_ALL=C comm -13 .manifest - | xargs -r rm -f\n"
           "rm -rf out && mkdir out\n")


def floor_site(root, posts, source):
    site = os.path.join(root, "floor")
    _link_posts(posts, source, os.path.join(site, "posts"))
    _write(os.path.join(site, "slugs.txt"), "".join(p.slug + "\n" for p in posts))
    _write(os.path.join(site, "header.html"), HEADER % "Velmora Bee Notes")
    _write(os.path.join(site, "footer.html"), FOOTER)
    return site


def hugo_site(root, posts, source):
    site = os.path.join(root, "hugo")
    _link_posts(posts, source, os.path.join(site, "content"))
    _write(os.path.join(site, "config.toml"),
           'baseURL = "http://localhost/"\nuglyURLs = true\npublishDir = "out"\ntitle = "Velmora Bee Notes"\n'
           'buildFuture = true\n'
           'disableKinds = ["section", "taxonomy", "term", "RSS", "sitemap", "robotsTXT", "404"]\n'
           '[taxonomies]\n[markup.goldmark.renderer]\nunsafe = true\n'
           '[markup.highlight]\ncodeFences = false\n')
    head = HEADER % "{{ .Title }}"
    _write(os.path.join(site, "layouts", "_default", "single.html"),
           head + '<article>\n<h1>{{ .Title }}</h1>\n<p class="meta"><time>{{ .Date.Format "2006-01-02" }}'
           '</time> {{ .Params.tags }}</p>\n{{ .Content }}</article>\n'
           '{{ with .PrevInSection }}<a href="{{ .File.BaseFileName }}.html">{{ .Title }}</a>{{ end }}\n'
           '{{ with .NextInSection }}<a href="{{ .File.BaseFileName }}.html">{{ .Title }}</a>{{ end }}\n'
           + FOOTER)
    _write(os.path.join(site, "layouts", "index.html"),
           head + '<h1>All posts</h1>\n<ul class="posts">\n'
           '{{ range .Site.RegularPages.ByDate.Reverse }}<li><time datetime="{{ .Date.Format "2006-01-02" }}">{{ .Date.Format "2006-01-02" }}</time> '
           '<a href="{{ .File.BaseFileName }}.html">{{ .Title }}</a></li>\n{{ end }}</ul>\n' + FOOTER)
    return site


def eleventy_site(root, posts, source):
    site = os.path.join(root, "eleventy")
    _link_posts(posts, source, os.path.join(site, "posts"))
    _write(os.path.join(site, "posts", "posts.11tydata.js"),
           'module.exports = {layout: "post.njk", permalink: (data) => data.page.fileSlug + ".html"};\n')
    _write(os.path.join(site, ".eleventy.js"), """module.exports = function (config) {
  config.addFilter("day", (d) => d.toISOString().slice(0, 10));
  config.addCollection("posts", (all) =>
    all.getFilteredByGlob("posts/*.md").sort((a, b) => b.date - a.date));
  return {dir: {input: ".", output: "out", includes: "_includes"},
          markdownTemplateEngine: false, htmlTemplateEngine: "njk"};
};
""")
    head = HEADER % "{{ title }}"
    _write(os.path.join(site, "_includes", "post.njk"),
           head + '<article>\n<h1>{{ title }}</h1>\n<p class="meta"><time>{{ page.date | day }}</time> '
           '{{ tags }}</p>\n{{ content | safe }}</article>\n' + FOOTER)
    _write(os.path.join(site, "index.njk"),
           "---\npermalink: index.html\ntitle: Velmora Bee Notes\n---\n" + head +
           '<h1>All posts</h1>\n<ul class="posts">\n{% for p in collections.posts %}'
           '<li><time datetime="{{ p.date | day }}">{{ p.date | day }}</time> <a href="{{ p.fileSlug }}.html">{{ p.data.title }}</a></li>\n'
           '{% endfor %}</ul>\n' + FOOTER)
    return site


def jekyll_site(root, posts, source):
    site = os.path.join(root, "jekyll")
    _link_posts(posts, source, os.path.join(site, "_posts"), lambda p: "%s-%s.md" % (p.date, p.slug))
    _write(os.path.join(site, "_config.yml"),
           "title: Velmora Bee Notes\ndestination: out\npermalink: /:title:output_ext\nfuture: true\n"
           "highlighter: none\nkramdown:\n  syntax_highlighter_opts: {disable: true}\n"
           "defaults:\n  - scope: {path: \"\"}\n    values: {layout: post}\n")
    head = HEADER % "{{ page.title }}"
    _write(os.path.join(site, "_layouts", "post.html"),
           head + '<article>\n<h1>{{ page.title }}</h1>\n<p class="meta"><time>'
           '{{ page.date | date: "%Y-%m-%d" }}</time> {{ page.tags | join: ", " }}</p>\n{{ content }}</article>\n'
           + FOOTER)
    _write(os.path.join(site, "index.html"),
           "---\nlayout: null\n---\n" + head + '<h1>All posts</h1>\n<ul class="posts">\n'
           '{% for p in site.posts %}<li><time datetime="{{ p.date | date: "%Y-%m-%d" }}">'
           '{{ p.date | date: "%Y-%m-%d" }}</time> '
           '<a href="{{ p.slug }}.html">{{ p.title }}</a></li>\n{% endfor %}</ul>\n' + FOOTER)
    return site


# ---------------------------------------------------------------- checks

INDEX_ITEM = re.compile(r'<time datetime="(\d{4}-\d\d-\d\d)[^"]*">[^<]*</time> <a href="(p\d{6})\.html"')


def index_pages(out):
    """The pages of the index in `out`, first to last: index.html, then
    index-2.html, index-3.html and on where the index is cut into pages."""
    more = [e.name for e in os.scandir(out) if re.fullmatch(r"index-\d+\.html", e.name)]
    return ["index.html"] + sorted(more, key=lambda name: int(name[6:-5]))


CODE_BLOCK = re.compile(r"<pre[^>]*>.*?</pre>", re.S)
# What a highlighter leaves in a code block (spans for kinds of words, inline
# colours) or around it (a wrapper of its own).
HIGHLIGHTED = re.compile(r"<span|\sstyle=")
HIGHLIGHT_WRAPPER = re.compile(r"class=\"[^\"]*highlight")


def code_fault(page, post):
    """Why the code of `page`, made from `post`, is not plain code: a block
    missing or highlighted; None when it is plain."""
    blocks = CODE_BLOCK.findall(page)
    if any(HIGHLIGHTED.search(block) for block in blocks) or HIGHLIGHT_WRAPPER.search(page):
        return "shows highlighted code"
    if post.code and not any("<code" in block and "weigh(" in block for block in blocks):
        return "lacks its code block"
    return None


def check_blog(tool, out, posts, plain_code=True):
    """The tool wrote a page for every post, each with its title and its
    rendered Markdown (with its code blocks plain unless `plain_code` is
    false), and an index of every post with the dates newest first.
    Returns a message on a fault, else None."""
    pages = {e.name for e in os.scandir(out) if re.fullmatch(r"p\d{6}\.html", e.name)}
    if len(pages) != len(posts):
        return "%s wrote %d post pages, not %d" % (tool, len(pages), len(posts))
    samples = random.Random(5).sample(posts, min(8, len(posts))) + [posts[0], posts[-1]]
    samples += [p for p in posts if p.code][:1]  # so that some sample shows code
    for p in samples:
        with open(os.path.join(out, p.slug + ".html"), encoding="utf-8") as f:
            page = f.read()
        for needed in (p.title, p.date, "<p>", "<h1>"):
            if needed not in page:
                return "%s: page %s lacks %r" % (tool, p.slug, needed)
        if not re.search(r"<(strong|em|code|a href|li|h[23]|pre)", page):
            return "%s: page %s shows no rendered Markdown" % (tool, p.slug)
        fault = code_fault(page, p) if plain_code else None
        if fault:
            return "%s: page %s %s" % (tool, p.slug, fault)
    items = []
    for name in index_pages(out):
        with open(os.path.join(out, name), encoding="utf-8") as f:
            items += INDEX_ITEM.findall(f.read())
    if sorted(slug for _, slug in items) != [p.slug for p in posts]:
        return "%s: the index does not list every post once (%d items)" % (tool, len(items))
    dates = [date for date, _ in items]
    if dates != sorted(dates, reverse=True):
        return "%s: the index is not newest first" % tool
    by_slug = {p.slug: p.date for p in posts}
    if any(by_slug[slug] != date for date, slug in items):
        return "%s: the index shows a wrong date" % tool
    return None


# ---------------------------------------------------------------- peers' installation

# Eleventy and its plugins at the versions of this lockfile, installed with
# `npm ci` into a folder of the build, never into the repository.
ELEVENTY_PACKAGE = os.path.join(REPO, "bench", "peers", "eleventy")


def eleventy_command(folder):
    """The eleventy program, installed with npm ci into `folder` from
    bench/peers/eleventy's lockfile when it is missing or another; None when
    npm is missing or fails."""
    program = os.path.join(folder, "node_modules", ".bin", "eleventy")
    with open(os.path.join(ELEVENTY_PACKAGE, "package-lock.json")) as f:
        wanted = f.read()
    lock = os.path.join(folder, "package-lock.json")
    if os.access(program, os.X_OK) and os.path.exists(lock):
        with open(lock) as f:
            if f.read() == wanted:
                return program
    if shutil.which("npm") is None:
        return None
    os.makedirs(folder, exist_ok=True)
    for name in ("package.json", "package-lock.json"):
        shutil.copy(os.path.join(ELEVENTY_PACKAGE, name), folder)
    done = subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--loglevel=error"], cwd=folder,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return program if done.returncode == 0 and os.access(program, os.X_OK) else None
