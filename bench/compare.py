#!/usr/bin/env python3
"""Times prsloom side by side with floor programs and peer tools.

Generates the workloads from a seed into a scratch folder, checks that every
tool produces the same output, times each tool with hyperfine after a warm-up,
measures peak memory with /usr/bin/time, and prints medians and ratios from
this one run. The program and its floors are timed in interleaved rounds of
their own, and the peers in rounds of their own beside the program, so that a
peer's writeback never slows a floor. Uses only the Python standard library; the peers come from
Debian packages, which it installs when they are missing and it runs as root.

Workloads:
  W1  many pages: a listing of N entries, one page per entry from a template
      with site variables, the entry name twice, and a header and a footer
      through file references.
  W2  one big expansion: a 64 MB template with about 1.3 million references
      to 20 variables.
  W3  output filters on a 64 MB page: /c2, /l, and both; and the peak
      memory of one page of 1 GB (a 1 MB template taken in 1,024 times through
      file references), unfiltered and with /c2 /l.
  W4  growth: time against pages, distinct variables, template size,
      nesting of file references and items appended to an index one by one
      (items:=^items^^item^), with the fitted exponent of each series.
  W5  a Markdown blog (bench/blog_sites.py): N generated posts of 4 to 7 KB,
      a page each and an index newest first, code not highlighted, made with
      examples/blog's files in one pass over the posts (prsloom-md, then
      prsloom), beside hugo on every core and on one, eleventy, jekyll (at
      1,000 posts) and a C floor with the same Markdown library on one core;
      examples/blog built whole as a row of its own (not at the largest
      size); a rebuild after one post is edited; and at the middle size the
      time from a saved post to its reloaded page in prsloom-serve, in
      Chromium (bench/serve_blog_reload.mjs).
  W6  the full blog (bench/blog_full.py, bench/compare_w6.py): N generated
      posts of 3 to 8 tags and 1 to 3 code blocks, built by the starter blog
      of `prsloom-site new --blog` whole (highlighted code, the index ten
      posts a page, a page and a feed per tag, the feed, the sitemap), and
      again with its code plain, beside hugo, eleventy and jekyll with the
      same features (each within a time and a memory limit, and not tried at
      a size that its run at the size before shows beyond them), and the
      Markdown floor on one core and on every core (a process per core, each
      page written once, then the index); a rebuild with nothing changed.
  Every tool runs on the same cores (--cores, 8 by default), and each
  workload's report starts with the machine's load.
  W2 and W3 run again on a busy machine: before each run, another program
  takes and frees a few GB in small pieces (busy_memory).

Usage: bench/compare.py [--quick] [--seed N] [--scratch DIR] [--only W1,W2,W3,W4,W5,W6]
                        [--peers all|none|NAME,...] [--report FILE] [--plot FILE.png]
                        [--md PRSLOOM-MD] [--serve PRSLOOM-SERVE] [--site PRSLOOM-SITE]
                        [--posts N,...] [--full-posts N,...]
"""

import argparse
import json
import math
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

import blog_sites
import compare_w6

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PEER_DIR = os.path.join(REPO, "bench", "peers")

# Debian packages that provide each tool the comparison runs.
PACKAGES = {
    "hyperfine": "hyperfine",
    "/usr/bin/time": "time",
    "hugo": "hugo",
    "envsubst": "gettext-base",
    "m4": "m4",
    "gpp": "gpp",
    "perl": "perl",
    "gnuplot": "gnuplot-nox",
    "jekyll": "jekyll",
    "taskset": "util-linux",
}
# The plugins of jekyll's side of W6, each a Debian package.
JEKYLL_PLUGINS = {
    "jekyll-feed": "ruby-jekyll-feed",
    "jekyll-paginate-v2": "ruby-jekyll-paginate-v2",
    "jekyll-sitemap": "ruby-jekyll-sitemap",
    "jekyll-toc": "ruby-jekyll-toc",
}

WORDS_ALPHABET = "abcdefghijklmnopqrstuvwxyz"


# ---------------------------------------------------------------- utilities

def have(tool):
    return shutil.which(tool) is not None or os.path.exists(tool)


def missing_jekyll_plugins():
    """The Debian packages of the jekyll plugins that are not installed."""
    if not have("ruby"):
        return sorted(JEKYLL_PLUGINS.values())
    found = subprocess.run(["ruby", "-e", 'ARGV.each { |g| begin; gem g; rescue LoadError; puts g; end }']
                           + sorted(JEKYLL_PLUGINS), capture_output=True, text=True)
    return sorted(JEKYLL_PLUGINS[g] for g in found.stdout.split() if g in JEKYLL_PLUGINS)


def python_has_jinja2():
    try:
        import jinja2  # noqa: F401
        return True
    except ImportError:
        return False


def install_missing(allow):
    """Installs the Debian packages of missing tools; a package that cannot be
    installed only costs the comparisons that need it."""
    missing = sorted({pkg for tool, pkg in PACKAGES.items() if not have(tool)})
    missing += missing_jekyll_plugins()
    if not python_has_jinja2():
        missing.append("python3-jinja2")
    # W6's plot, drawn by this Python or by Debian's.
    if all(subprocess.run([python, "-c", "import matplotlib"], stderr=subprocess.DEVNULL).returncode != 0
           for python in (sys.executable, "/usr/bin/python3") if os.access(python, os.X_OK)):
        missing.append("python3-matplotlib")
    if not missing:
        return
    if not allow or os.geteuid() != 0:
        print("# not installed (run as root to install them): " + " ".join(missing))
        return
    print("# installing: " + " ".join(missing), flush=True)
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    install = ["apt-get", "install", "-y", "--no-install-recommends"]
    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "env": env}
    if subprocess.run(install + missing, **quiet).returncode == 0:
        return
    subprocess.run(["apt-get", "update"], **quiet)
    if subprocess.run(install + missing, **quiet).returncode == 0:
        return
    for package in missing:
        if subprocess.run(install + [package], **quiet).returncode != 0:
            print("# could not install %s: the comparisons that need it are skipped" % package)


def write(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def words(rnd, length):
    """About `length` bytes of lower-case words separated by blanks, as one line."""
    out = []
    size = 0
    while size < length:
        w = "".join(rnd.choice(WORDS_ALPHABET) for _ in range(rnd.randint(2, 9)))
        out.append(w)
        size += len(w) + 1
    return " ".join(out)[:max(length, 1)].rstrip() or "x"


def fit_exponent(points):
    """Least-squares slope of log(time) against log(size)."""
    xs = [math.log(s) for s, _ in points]
    ys = [math.log(t) for _, t in points]
    mx, my = statistics.fmean(xs), statistics.fmean(ys)
    sxx = sum((x - mx) ** 2 for x in xs)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sxx if sxx else 0.0


# ---------------------------------------------------------------- timing

class Tool:
    """One command of a workload: a name, a shell command and the folder it runs in."""

    def __init__(self, name, command, cwd, output=None, floor=False, fresh=False, old_floor=False,
                 setup=None, variant=False):
        self.name, self.command, self.cwd = name, command, cwd
        # Another form of the program's own work, timed beside the program in
        # its rounds but taken by no target.
        self.variant = variant
        # A shell command that brings the tool's folder to the state a run starts from.
        self.setup = setup
        self.output = output  # file or folder the check compares
        # The strongest floor, which the ratios are taken against, and the
        # first floor, which reads its input into a buffer of its own.
        self.floor, self.old_floor = floor, old_floor
        # The output is a folder of pages, emptied before every run, so that
        # each run creates its pages anew rather than truncating the last ones.
        self.fresh = fresh

    def prepare(self):
        if self.setup:
            return "cd '%s' && %s" % (self.cwd, self.setup)
        if self.fresh:
            return "rm -rf '%s' && mkdir '%s'" % (self.output, self.output)
        # The last run's output file is removed before the timing, so that no
        # run pays for truncating a large file whose pages are still being
        # written back to the disk: that wait measures the disk, and it fell
        # on whichever tool came after a large write.
        return "rm -f '%s'" % self.output if self.output else "true"


def time_tools(tools, runs, warmup, json_path):
    """Times every tool `runs` times after `warmup` runs, with hyperfine.

    The runs are interleaved: each round runs hyperfine once over all tools,
    one run each, in an order that rotates from round to round, so that a
    change in the machine's load while the workload is measured falls on all
    tools alike rather than on the ones measured last."""
    samples = {tool.name: [] for tool in tools}
    for round_number in range(warmup + runs):
        shift = round_number % len(tools)
        order = tools[shift:] + tools[:shift]
        args = ["hyperfine", "--style", "none", "--runs", "1", "--export-json", json_path]
        for tool in order:
            args += ["--prepare", tool.prepare()]
        for tool in order:
            args += ["-n", tool.name, "cd '%s' && %s" % (tool.cwd, tool.command)]
        done = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if done.returncode != 0:
            sys.exit("hyperfine failed: " + done.stderr.decode(errors="replace")[-2000:])
        if round_number < warmup:
            continue
        with open(json_path) as f:
            for tool, result in zip(order, json.load(f)["results"]):
                samples[tool.name].append((result["times"][0], result["user"], result["system"]))
    times = {}
    for tool in tools:
        runs_of_tool = samples[tool.name]
        times[tool.name] = {
            "median": statistics.median(t for t, _, _ in runs_of_tool),
            "user": statistics.median(u for _, u, _ in runs_of_tool),
            "system": statistics.median(y for _, _, y in runs_of_tool),
            "runs": len(runs_of_tool),
            "times": [t for t, _, _ in runs_of_tool],
        }
    return times


def peak_memory_mb(tool):
    """Maximum resident set size of one run, in MB (hugo's includes its threads)."""
    subprocess.run(["bash", "-c", tool.prepare()], check=True)
    return peak_memory_of(tool.command, tool.cwd)


def peak_memory_of(command, cwd):
    """Maximum resident set size, in MB, of one run of `command` in `cwd`."""
    out = os.path.join(cwd, ".peak-memory")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out, "bash", "-c", command],
                   cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(out) as f:
        kb = int(f.read().split()[-1])
    os.remove(out)
    return kb / 1024.0


def run_once(tool):
    subprocess.run(["bash", "-c", tool.prepare()], check=True)
    result = subprocess.run(["bash", "-c", tool.command], cwd=tool.cwd,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.returncode != 0:
        sys.exit("%s failed (%d): %s" % (tool.name, result.returncode,
                                          result.stderr.decode(errors="replace")[-2000:]))


# ---------------------------------------------------------------- output checks

def same_file(a, b):
    if os.path.getsize(a) != os.path.getsize(b):
        return False
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            x, y = fa.read(1 << 20), fb.read(1 << 20)
            if x != y:
                return False
            if not x:
                return True


def check_files(tools, expected=None):
    """Every tool's output file equals the first tool's (and `expected` when given)."""
    first = tools[0]
    if expected is not None:
        with open(first.output, "rb") as f:
            if f.read() != expected:
                sys.exit("%s: output differs from the expected text" % first.name)
    for tool in tools[1:]:
        if not same_file(first.output, tool.output):
            sys.exit("output of %s differs from %s (%s vs %s)" %
                     (tool.name, first.name, tool.output, first.output))


def html_sizes(folder):
    return {e.name: e.stat().st_size for e in os.scandir(folder) if e.name.endswith(".html")}


def check_folders(tools, names, expected_page):
    """Counts and sizes of all pages agree; sample pages agree byte for byte."""
    reference = html_sizes(tools[0].output)
    if len(reference) != len(names):
        sys.exit("%s wrote %d pages, not %d" % (tools[0].name, len(reference), len(names)))
    for tool in tools[1:]:
        if html_sizes(tool.output) != reference:
            sys.exit("page count or sizes of %s differ from %s" % (tool.name, tools[0].name))
    samples = sorted({0, len(names) // 2, len(names) - 1} |
                     set(random.Random(7).sample(range(len(names)), min(5, len(names)))))
    for k in samples:
        page = names[k] + ".html"
        with open(os.path.join(tools[0].output, page), "rb") as f:
            if f.read() != expected_page(names[k]):
                sys.exit("%s: page %s differs from the expected text" % (tools[0].name, page))
        for tool in tools[1:]:
            if not same_file(os.path.join(tools[0].output, page), os.path.join(tool.output, page)):
                sys.exit("page %s of %s differs from %s" % (page, tool.name, tools[0].name))


# ---------------------------------------------------------------- W1: many pages

def w1_site(rnd):
    """The shared site: 20 values, header, footer and the page skeleton."""
    values = ["%s %d" % (words(rnd, rnd.randint(6, 18)), k + 1) for k in range(20)]
    header = "<!DOCTYPE html>\n<html>\n<head>\n<title>Site</title>\n</head>\n<body>\n"
    while len(header) < 1000:
        header += "<div class=\"nav\">%s</div>\n" % words(rnd, 60)
    footer = ""
    while len(footer) < 1000:
        footer += "<p class=\"small\">%s</p>\n" % words(rnd, 60)
    footer += "</body>\n</html>\n"
    # The skeleton: ("text", s), ("var", k), ("name",), ("file", "header"|"footer").
    skeleton = [("file", "header"), ("text", "<h1>"), ("name",), ("text", "</h1>\n")]
    body = 0
    refs = list(range(20))
    while body < 4200 or refs:
        chunk = "<p>%s " % words(rnd, 190)
        skeleton.append(("text", chunk))
        body += len(chunk)
        if refs:
            skeleton.append(("var", refs.pop(0)))
            skeleton.append(("text", "</p>\n"))
        else:
            skeleton.append(("text", "</p>\n"))
        body += 5
        if len(refs) == 10 and not any(p[0] == "name" for p in skeleton[4:]):
            skeleton += [("text", "<p class=\"entry\">"), ("name",), ("text", "</p>\n")]
    skeleton.append(("file", "footer"))
    return values, header, footer, skeleton


def w1_render(skeleton, values, header, footer, name):
    parts = []
    for piece in skeleton:
        if piece[0] == "text":
            parts.append(piece[1])
        elif piece[0] == "var":
            parts.append(values[piece[1]])
        elif piece[0] == "name":
            parts.append(name)
        else:
            parts.append(header if piece[1] == "header" else footer)
    return "".join(parts).encode()


def w1_template(skeleton, var, name, file):
    return "".join(p[1] if p[0] == "text" else var(p[1]) if p[0] == "var" else name if p[0] == "name"
                   else file(p[1]) for p in skeleton)


def make_w1(base, n, rnd_seed, tools_wanted, prsloom, floors):
    rnd = random.Random(rnd_seed)
    values, header, footer, skeleton = w1_site(rnd)
    names = ["p%06d" % k for k in range(1, n + 1)]
    lst = "".join(x + "\n" for x in names)
    root = os.path.join(base, "w1-%d" % n)
    shutil.rmtree(root, ignore_errors=True)

    p = os.path.join(root, "prsloom")
    write(os.path.join(p, "all.mak"), "%site.var\n@page=pages.lst#page.mak\n")
    write(os.path.join(p, "page.mak"), "~page.tpl>out/^page^.html\n")
    write(os.path.join(p, "site.var"), "".join("v%02d=%s\n" % (k + 1, v) for k, v in enumerate(values))
          + "header=header.tpl\nfooter=footer.tpl\n")
    write(os.path.join(p, "pages.lst"), lst)
    write(os.path.join(p, "page.tpl"), w1_template(
        skeleton, lambda k: "^v%02d^" % (k + 1), "^page^", lambda f: "~%s~" % f))
    write(os.path.join(p, "header.tpl"), header)
    write(os.path.join(p, "footer.tpl"), footer)
    os.makedirs(os.path.join(p, "out"))

    # The floor's three pieces of finished text around the two names.
    marker = "\0NAME\0"
    pieces = w1_render(skeleton, values, header, footer, marker).split(marker.encode())
    assert len(pieces) == 3
    for k, piece in enumerate(pieces):
        write(os.path.join(p, "pieces", "piece%d" % k), piece)
    os.makedirs(os.path.join(p, "out-floor"))
    os.makedirs(os.path.join(p, "out-old-floor"))

    tools = [
        Tool("floor", "'%s' pages.lst pieces out-floor page.tpl header.tpl footer.tpl"
             % os.path.join(floors, "floor_pages_lean"), p, os.path.join(p, "out-floor"), floor=True,
             fresh=True),
        Tool("old floor", "'%s' pages.lst pieces out-old-floor/ page.tpl header.tpl footer.tpl"
             % os.path.join(floors, "floor_pages"), p, os.path.join(p, "out-old-floor"),
             old_floor=True, fresh=True),
        Tool("prsloom", "'%s' > /dev/null" % prsloom, p, os.path.join(p, "out"), fresh=True),
    ]

    if "jinja2" in tools_wanted:
        j = os.path.join(root, "jinja2")
        write(os.path.join(j, "page.j2"), w1_template(
            skeleton, lambda k: "{{ v%02d }}" % (k + 1), "{{ page }}",
            lambda f: "{%% include '%s.j2' %%}" % f))
        write(os.path.join(j, "header.j2"), header)
        write(os.path.join(j, "footer.j2"), footer)
        write(os.path.join(j, "site.json"), json.dumps({"v%02d" % (k + 1): v for k, v in enumerate(values)}))
        write(os.path.join(j, "pages.lst"), lst)
        os.makedirs(os.path.join(j, "out"))
        tools.append(Tool("jinja2", "python3 '%s'" % os.path.join(PEER_DIR, "pages_jinja2.py"),
                          j, os.path.join(j, "out"), fresh=True))

    if "hugo" in tools_wanted:
        h = os.path.join(root, "hugo")
        config = ('baseURL = "http://localhost/"\nuglyURLs = true\npublishDir = "out"\n'
                  'disableKinds = ["home", "section", "taxonomy", "term", "RSS", "sitemap", '
                  '"robotsTXT", "404"]\n[params]\n')
        config += "".join('v%02d = "%s"\n' % (k + 1, v) for k, v in enumerate(values))
        write(os.path.join(h, "config.toml"), config)
        write(os.path.join(h, "layouts", "_default", "single.html"), w1_template(
            skeleton, lambda k: "{{ .Site.Params.v%02d }}" % (k + 1), "{{ .Params.name }}",
            lambda f: '{{ partial "%s.html" . }}' % f))
        write(os.path.join(h, "layouts", "partials", "header.html"), header)
        write(os.path.join(h, "layouts", "partials", "footer.html"), footer)
        content = os.path.join(h, "content")
        os.makedirs(content)
        for x in names:
            with open(os.path.join(content, x + ".md"), "w") as f:
                f.write("---\nname: %s\n---\n" % x)
        tools.append(Tool("hugo", "hugo --quiet", h, os.path.join(h, "out"), fresh=True))

    expected = lambda name: w1_render(skeleton, values, header, footer, name)
    return tools, names, expected


# ---------------------------------------------------------------- W2: one big expansion

def w2_values(rnd):
    return ["%s %d" % (words(rnd, rnd.randint(6, 36)), k + 1) for k in range(20)]


def make_reference_text(rnd, size, var_count, gap):
    """Pieces ("text", s) and ("var", k): lines of words with references among them."""
    gaps = []
    for _ in range(512):
        g = words(rnd, rnd.randint(gap // 2, gap * 3 // 2))
        gaps.append(g + ("\n" if rnd.random() < 0.3 else " "))
    pieces, total = [], 0
    while total < size:
        g = rnd.choice(gaps)
        k = rnd.randrange(var_count)
        pieces.append((g, k))
        total += len(g) + 7
    return pieces


def w2_write(folder, pieces, values, tools_wanted, prsloom, floors):
    """Writes the template in each tool's syntax and returns the tools and the expected page."""
    def render(ref):
        return "".join(g + ref(k) + " " for g, k in pieces)

    write(os.path.join(folder, "all.mak"), "%vars.var\n~big.tpl>out-prsloom.html\n")
    write(os.path.join(folder, "vars.var"), "".join("v%02d=%s\n" % (k + 1, v) for k, v in enumerate(values)))
    write(os.path.join(folder, "defs.txt"), "".join("v%02d=%s\n" % (k + 1, v) for k, v in enumerate(values)))
    write(os.path.join(folder, "big.tpl"), render(lambda k: "^v%02d^" % (k + 1)))
    tools = [
        Tool("floor", "'%s' defs.txt big.tpl out-floor.html" % os.path.join(floors, "floor_expand_mapped"),
             folder, os.path.join(folder, "out-floor.html"), floor=True),
        Tool("old floor", "'%s' defs.txt big.tpl out-old-floor.html" % os.path.join(floors, "floor_expand"),
             folder, os.path.join(folder, "out-old-floor.html"), old_floor=True),
        Tool("prsloom", "'%s' > /dev/null" % prsloom, folder, os.path.join(folder, "out-prsloom.html")),
    ]
    if "sed" in tools_wanted:
        write(os.path.join(folder, "subs.sed"),
              "".join("s/\\^v%02d\\^/%s/g\n" % (k + 1, v) for k, v in enumerate(values)))
        tools.append(Tool("sed", "sed -f subs.sed big.tpl > out-sed.html", folder,
                          os.path.join(folder, "out-sed.html")))
    if "envsubst" in tools_wanted:
        write(os.path.join(folder, "big.env"), render(lambda k: "${PLV%02d}" % (k + 1)))
        write(os.path.join(folder, "env.sh"),
              "".join("export PLV%02d='%s'\n" % (k + 1, v) for k, v in enumerate(values)))
        tools.append(Tool("envsubst", ". ./env.sh && envsubst < big.env > out-envsubst.html", folder,
                          os.path.join(folder, "out-envsubst.html")))
    if "m4" in tools_wanted:
        write(os.path.join(folder, "defs.m4"),
              "".join("m4_define(`PLV%02d', `%s')m4_dnl\n" % (k + 1, v) for k, v in enumerate(values)))
        write(os.path.join(folder, "big.m4"), render(lambda k: "PLV%02d" % (k + 1)))
        tools.append(Tool("m4", "m4 -P defs.m4 big.m4 > out-m4.html", folder,
                          os.path.join(folder, "out-m4.html")))
    if "gpp" in tools_wanted:
        write(os.path.join(folder, "big.gpp"), render(lambda k: "PLV%02d" % (k + 1)))
        defines = " ".join("'-DPLV%02d=%s'" % (k + 1, v) for k, v in enumerate(values))
        tools.append(Tool("gpp", "gpp %s big.gpp -o out-gpp.html" % defines, folder,
                          os.path.join(folder, "out-gpp.html")))
    expected = render(lambda k: values[k]).encode()
    return tools, expected


def make_w2(base, size, seed, tools_wanted, prsloom, floors):
    rnd = random.Random(seed)
    values = w2_values(rnd)
    # 64 MB with 1.3 million references: about 51 bytes from one reference to the next.
    pieces = make_reference_text(rnd, size, 20, 44)
    folder = os.path.join(base, "w2-%d" % size)
    shutil.rmtree(folder, ignore_errors=True)
    tools, expected = w2_write(folder, pieces, values, tools_wanted, prsloom, floors)
    return tools, expected, len(pieces)


# ---------------------------------------------------------------- W3: output filters

def make_html(rnd, size):
    tags = ["DIV", "P", "SPAN", "TD", "TR", "TABLE", "LI", "UL", "H2", "A", "B", "Em", "Td2x"]
    lines = []
    for _ in range(4000):
        indent = " " * rnd.choice([0, 2, 4, 8, 12])
        t = rnd.choice(tags)
        gap = " " * rnd.choice([1, 1, 1, 2, 3])
        kind = rnd.random()
        if kind < 0.1:
            lines.append("")
        elif kind < 0.15:
            lines.append(indent + "<!-- %s -->" % words(rnd, 30))
        else:
            lines.append('%s<%s CLASS="%s">%s%s<%s>%s</%s>  </%s>%s' % (
                indent, t, words(rnd, 8), words(rnd, 30), gap, rnd.choice(tags), words(rnd, 12),
                rnd.choice(tags), t, " " * rnd.choice([0, 0, 1, 2])))
    block = "\r\n".join(lines) + "\r\n"
    block = block.encode()
    return (block * (size // len(block) + 1))[:size]


def _squeeze(data):
    import re
    return re.sub(b"  +", b" ", data)


def filter_l(data):
    import re
    return re.sub(rb"<([A-Za-z/]*)(.|\Z)", lambda m: b"<" + m.group(1).lower() + m.group(2),
                  data, flags=re.S)


def make_w3(base, size, seed, tools_wanted, prsloom, floors):
    rnd = random.Random(seed)
    folder = os.path.join(base, "w3-%d" % size)
    shutil.rmtree(folder, ignore_errors=True)
    page = make_html(rnd, size)
    write(os.path.join(folder, "page.tpl"), page)
    py = os.path.join(PEER_DIR, "filters_python.py")
    cases = {}
    for mode, option, expect in (("c2", "/c2", lambda d: _squeeze(d.replace(b"\r", b" ").replace(b"\n", b" "))),
                                 ("l", "/l", filter_l),
                                 ("c2l", "/c2 /l", None)):
        write(os.path.join(folder, mode + ".mak"), "~page.tpl>out-prsloom-%s.html\n" % mode)
        tools = [
            Tool("floor", "'%s' %s page.tpl out-floor-%s.html" % (os.path.join(floors, "floor_filter_mapped"),
                                                                  mode, mode),
                 folder, os.path.join(folder, "out-floor-%s.html" % mode), floor=True),
            Tool("old floor", "'%s' %s page.tpl out-old-floor-%s.html" % (os.path.join(floors, "floor_filter"),
                                                                          mode, mode),
                 folder, os.path.join(folder, "out-old-floor-%s.html" % mode), old_floor=True),
            Tool("prsloom", "'%s' %s %s.mak > /dev/null" % (prsloom, option, mode), folder,
                 os.path.join(folder, "out-prsloom-%s.html" % mode)),
        ]
        perl_c2 = "tr/\\r\\n/  /; s/  +/ /g;"
        perl_l = "s/<([A-Za-z\\/]*)(.|\\z)/<\\L$1\\E$2/gs;"
        if mode == "c2" and "tr" in tools_wanted:
            tools.append(Tool("tr", "tr '\\r\\n' '  ' < page.tpl | tr -s ' ' > out-tr-c2.html", folder,
                              os.path.join(folder, "out-tr-c2.html")))
        if "perl" in tools_wanted:
            script = {"c2": perl_c2, "l": perl_l, "c2l": perl_c2 + " " + perl_l}[mode]
            tools.append(Tool("perl", "perl -0777 -pe '%s' page.tpl > out-perl-%s.html" % (script, mode),
                              folder, os.path.join(folder, "out-perl-%s.html" % mode)))
        if "python" in tools_wanted:
            tools.append(Tool("python", "python3 '%s' %s page.tpl out-python-%s.html" % (py, mode, mode),
                              folder, os.path.join(folder, "out-python-%s.html" % mode)))
        cases[mode] = tools
    return cases, page


def measure_big_page(base, seed, prsloom, pieces, targets):
    """Peak memory of prsloom making one page of `pieces` MB, which a 1 MB
    template taken in through a file reference `pieces` times makes."""
    rnd = random.Random(seed)
    folder = os.path.join(base, "w3-page-%d" % pieces)
    shutil.rmtree(folder, ignore_errors=True)
    part = make_html(rnd, 1 << 20)
    write(os.path.join(folder, "part.tpl"), part)
    write(os.path.join(folder, "page.tpl"), "~part~" * pieces)
    write(os.path.join(folder, "site.var"), "part=part.tpl\n")
    write(os.path.join(folder, "all.mak"), "%site.var\n~page.tpl>out.html\n")
    print("\n## W3 peak memory of one page of %d MB" % pieces)
    print("%-10s %9s %12s" % ("options", "peak MB", "page MB"))
    for label, options in (("none", ""), ("/c2 /l", "/c2 /l")):
        out = os.path.join(folder, "out.html")
        if os.path.exists(out):
            os.remove(out)
        peak = peak_memory_of("'%s' %s > /dev/null" % (prsloom, options), folder)
        size = os.path.getsize(out)
        with open(out, "rb") as f:
            head = f.read(len(part))
        if not options and (size != pieces * len(part) or head != part):
            sys.exit("the page of %d MB is not the template taken in %d times" % (pieces, pieces))
        if options and (size == 0 or b"\n" in head or b"<DIV" in head):
            sys.exit("the page of %d MB with %s is not filtered" % (pieces, options))
        print("%-10s %9.1f %12.1f" % (label, peak, size / float(1 << 20)))
        targets.append(("W3 peak memory of a %d MB page, options %s, at most 64 MB" % (pieces, label),
                        peak, peak <= 64))
        os.remove(out)
    sys.stdout.flush()
    shutil.rmtree(folder, ignore_errors=True)


# ---------------------------------------------------------------- W4: growth

def make_growth_vars(base, var_count, seed, prsloom, size):
    rnd = random.Random(seed)
    folder = os.path.join(base, "w4-vars-%d" % var_count)
    shutil.rmtree(folder, ignore_errors=True)
    values = ["value %d" % k for k in range(var_count)]
    pieces = make_reference_text(rnd, size, var_count, 40)
    write(os.path.join(folder, "all.mak"), "%vars.var\n~big.tpl>out.html\n")
    write(os.path.join(folder, "vars.var"), "".join("v%d=%s\n" % (k, v) for k, v in enumerate(values)))
    write(os.path.join(folder, "big.tpl"), "".join(g + "^v%d^ " % k for g, k in pieces))
    expected = "".join(g + values[k] + " " for g, k in pieces).encode()
    return Tool("prsloom", "'%s' > /dev/null" % prsloom, folder, os.path.join(folder, "out.html")), expected


def make_growth_nesting(base, levels, seed, prsloom):
    rnd = random.Random(seed)
    folder = os.path.join(base, "w4-nest-%d" % levels)
    shutil.rmtree(folder, ignore_errors=True)
    texts = [words(rnd, 16000) + "\n" for _ in range(levels)]
    write(os.path.join(folder, "all.mak"), "%vars.var\n~t1.tpl>out.html\n")
    write(os.path.join(folder, "vars.var"), "".join("n%d=t%d.tpl\n" % (k, k) for k in range(2, levels + 1)))
    for k in range(1, levels + 1):
        inner = "~n%d~" % (k + 1) if k < levels else ""
        half = len(texts[k - 1]) // 2
        write(os.path.join(folder, "t%d.tpl" % k), texts[k - 1][:half] + inner + texts[k - 1][half:])

    def expand(k):
        half = len(texts[k - 1]) // 2
        inner = expand(k + 1) if k < levels else ""
        return texts[k - 1][:half] + inner + texts[k - 1][half:]
    sys.setrecursionlimit(10000)
    return Tool("prsloom", "'%s' > /dev/null" % prsloom, folder, os.path.join(folder, "out.html")), \
        expand(1).encode()


def make_growth_appends(base, count, prsloom):
    """An index built as the manual shows, one item appended per entry of a
    listing with items:=^items^^item^, then written as one page."""
    folder = os.path.join(base, "w4-appends-%d" % count)
    shutil.rmtree(folder, ignore_errors=True)
    names = ["p%06d" % k for k in range(1, count + 1)]
    item = '<li><a href="%s.html">Notes on %s, the hives in the spring</a></li>\r\n'
    write(os.path.join(folder, "all.mak"), "%site.var\n@post=posts.lst#add.mak\n~index.tpl>out.html\n")
    write(os.path.join(folder, "site.var"), "items=\n$item\n" + item.replace("%s", "^post^")[:-2] + "\n$\n")
    write(os.path.join(folder, "add.mak"), "%add.var\n")
    write(os.path.join(folder, "add.var"), "items:=^items^^item^\n")
    write(os.path.join(folder, "index.tpl"), "<ul>\r\n^items^</ul>\r\n")
    write(os.path.join(folder, "posts.lst"), "".join(n + "\n" for n in names))
    expected = ("<ul>\r\n" + "".join(item % (n, n) for n in names) + "</ul>\r\n").encode()
    return Tool("prsloom", "'%s' > /dev/null" % prsloom, folder, os.path.join(folder, "out.html")), expected


# ---------------------------------------------------------------- W5: a Markdown blog

def make_w5(base, count, seed, wanted, programs):
    """The blog of `count` posts in each tool's form; returns the tools, the
    posts and the tool that rebuilds after one post is edited."""
    root = os.path.join(base, "w5-%d" % count)
    shutil.rmtree(root, ignore_errors=True)
    source = os.path.join(root, "posts")
    posts = blog_sites.make_posts(source, count, seed)
    floor = blog_sites.floor_site(root, posts, source)
    ours = blog_sites.prsloom_site(root, posts, source)
    build = "'%s' @prsloom-md.args && '%s' > /dev/null" % (programs["md"], programs["prsloom"])
    tools = [
        Tool("floor", "'%s' slugs.txt posts out header.html footer.html" % programs["floor_blog"], floor,
             os.path.join(floor, "out"), floor=True, fresh=True),
        Tool("prsloom", build, ours, os.path.join(ours, "out"), setup="sh clean.sh"),
    ]
    # The whole example costs a pass per tag and its highlighting on top:
    # shown beside, and left out at the largest size to keep the run short.
    if count < 100000:
        whole = blog_sites.whole_example_site(root, posts, source)
        tools.append(Tool(WHOLE_EXAMPLE, build, whole, os.path.join(whole, "out"), setup="sh clean.sh",
                          variant=True))
    if "hugo" in wanted:
        site = blog_sites.hugo_site(root, posts, source)
        tools.append(Tool("hugo", "hugo --quiet", site, os.path.join(site, "out"), fresh=True))
        if "taskset" in wanted and count < 100000:
            core = min(os.sched_getaffinity(0))
            tools.append(Tool("hugo-1core", "GOMAXPROCS=1 taskset -c %d hugo --quiet" % core, site,
                              os.path.join(site, "out"), fresh=True))
    if programs.get("eleventy") and count < 100000:
        site = blog_sites.eleventy_site(root, posts, source)
        tools.append(Tool("eleventy", "'%s' --quiet > /dev/null" % programs["eleventy"], site,
                          os.path.join(site, "out"), fresh=True))
    if "jekyll" in wanted and count <= 1000:
        site = blog_sites.jekyll_site(root, posts, source)
        tools.append(Tool("jekyll", "jekyll build --quiet", site, os.path.join(site, "out"), fresh=True))
    edited = posts[len(posts) // 2].slug
    rebuild = Tool("rebuild", build, ours, os.path.join(ours, "out"),
                   setup="printf '\\nOne more line, edited.\\n' >> posts/%s.md" % edited)
    return tools, posts, rebuild


# The row of examples/blog built whole: tags, feed, sitemap and highlighted code.
WHOLE_EXAMPLE = "prsloom, whole example"


def check_blogs(tools, posts):
    for tool in tools:
        fault = blog_sites.check_blog(tool.name, tool.output, posts, plain_code=tool.name != WHOLE_EXAMPLE)
        if fault:
            sys.exit(fault)


def run_within(tool, seconds):
    """Runs `tool` once; False when it takes longer than `seconds` (it is stopped then)."""
    subprocess.run(["bash", "-c", tool.prepare()], check=True)
    try:
        subprocess.run(["bash", "-c", tool.command], cwd=tool.cwd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=seconds, start_new_session=True)
    except subprocess.TimeoutExpired:
        return False
    return True


def measure_w5(count, tools, posts, rebuild, args, scratch, results, programs):
    """Times W5 at `count` posts; returns the times, the peak memory of
    prsloom-md and of prsloom apart, and the rebuild's median (or None)."""
    kept = []
    for tool in tools:
        # A peer that needs more than ten minutes at this size is left out.
        if is_peer(tool) and not run_within(tool, 600):
            print("# %s took over 10 minutes at %d posts: left out" % (tool.name, count))
            continue
        if not is_peer(tool):
            run_once(tool)
        kept.append(tool)
    check_blogs(kept, posts)
    # From 10,000 posts on, a peer's run takes up to half a minute: its run
    # above is its warm-up, one round is timed, and of the peers only hugo on
    # every core has its memory measured (not at 100,000).
    large = count >= 10000
    runs = 3 if large else args.runs
    times = time_apart(kept, runs, os.path.join(scratch, "w5-%d.json" % count),
                       peer_runs=1 if large else runs, peer_warmup=0 if large else 1)
    memory = {t.name: peak_memory_mb(t) for t in kept
              if not is_peer(t) or not large or (t.name == "hugo" and count < 100000)}
    ours = next(t for t in kept if t.name == "prsloom")
    subprocess.run(["bash", "-c", ours.prepare()], check=True)
    parts = {"prsloom-md": peak_memory_of("'%s' @prsloom-md.args" % programs["md"], ours.cwd),
             "prsloom alone": peak_memory_of("'%s' > /dev/null" % programs["prsloom"], ours.cwd)}
    check_blogs(kept, posts)
    print_table("W5 Markdown blog, %d posts (%.0f MB of Markdown)" % (
        count, sum(os.path.getsize(os.path.join(ours.cwd, "posts", p.slug + ".md")) for p in posts) / 1e6),
        kept, times, memory)
    print("peak MB apart: prsloom-md %.1f, prsloom %.1f" % (parts["prsloom-md"], parts["prsloom alone"]))
    again = serve = unchanged = None
    counts = w5_counts(args)
    if count == counts[min(1, len(counts) - 1)]:
        # The cache is warm: the last run above was a full build.
        same = Tool("unchanged", ours.command, ours.cwd, ours.output, setup="true")
        unchanged = time_tools([same], args.runs, 1, os.path.join(scratch, "w5-unchanged.json"))["unchanged"]
        check_blogs([same], posts)
        print("rebuild with nothing changed, cache warm: %.4f s (%.2f of the full build)" % (
            unchanged["median"], unchanged["median"] / times["prsloom"]["median"]))
        again = time_tools([rebuild], args.runs, 1, os.path.join(scratch, "w5-rebuild.json"))["rebuild"]
        check_blogs([rebuild], posts)
        print("rebuild after one post edited, cache warm: %.4f s (%.2f of the full build)" % (
            again["median"], again["median"] / times["prsloom"]["median"]))
        serve = measure_serve_reload(ours, posts, scratch, programs)
    results["w5-%d" % count] = {"title": "W5 %d posts" % count, "times": times, "memory": memory,
                                "parts": parts, "rebuild": again, "serve": serve, "unchanged": unchanged}
    return times, parts, again, serve, unchanged


SERVE_RELOAD = os.path.join(REPO, "bench", "serve_blog_reload.mjs")
PLAYWRIGHT = os.path.join(REPO, "tests", "browser", "node_modules", "playwright-core", "package.json")


def serve_reload_missing(programs):
    """Why the browser cannot time prsloom-serve's reload here, or None."""
    if not os.access(programs.get("serve", ""), os.X_OK):
        return "prsloom-serve is not built (it needs Boost.Beast)"
    for tool in ("node", "chromium"):
        if not have(tool):
            return tool + " is not installed"
    if not os.path.exists(PLAYWRIGHT):
        return "playwright-core is not installed (npm ci in tests/browser)"
    return None


def measure_serve_reload(site, posts, scratch, programs):
    """Times prsloom-serve on the built site from a saved post to its reloaded
    page in the browser; returns the figures of bench/serve_blog_reload.mjs,
    or None when it cannot run here."""
    missing = serve_reload_missing(programs)
    if missing:
        print("serve reload left out: %s" % missing)
        return None
    figures = os.path.join(scratch, "w5-serve.json")
    post = posts[len(posts) // 2 - 1].slug
    done = subprocess.run(["node", SERVE_RELOAD, programs["prsloom"], programs["md"], programs["serve"],
                           site.cwd, post, figures], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=900)
    print(done.stdout.decode(errors="replace").rstrip())
    if done.returncode != 0:
        sys.exit("the serve reload run failed")
    with open(figures) as f:
        return json.load(f)


def w5_counts(args):
    """The sizes of W5: the targets take the first as the small one, the
    second as the middle one and the last as the large one."""
    if args.posts:
        return [int(n) for n in args.posts.split(",")]
    return [200, 1000, 2000] if args.quick else [1000, 10000, 100000]


def w5_targets(args, runs, targets):
    """The blog's targets from the timings of each size in `runs`."""
    counts = w5_counts(args)
    mid, large = counts[min(1, len(counts) - 1)], counts[-1]
    for n in counts:
        times = runs[n][0]
        if "hugo" in times:
            ratio = times["hugo"]["ours"] / times["hugo"]["median"]
            targets.append(("W5 N=%d at most 0.45x hugo" % n, ratio, ratio <= 0.45))
    if mid in runs:
        times = runs[mid][0]
        ratio = times["prsloom"]["median"] / times["floor"]["median"]
        targets.append(("W5 N=%d at most the single-core floor" % mid, ratio, ratio <= 1.0))
        unchanged = runs[mid][4]
        if unchanged:
            ratio = unchanged["median"] / times["prsloom"]["median"]
            targets.append(("W5 N=%d rebuild with nothing changed at most 0.25x the cold build" % mid, ratio,
                            ratio <= 0.25))
        again = runs[mid][2]
        if again:
            ratio = again["median"] / times["prsloom"]["median"]
            targets.append(("W5 N=%d rebuild after one edit at most 0.4x full" % mid, ratio, ratio <= 0.4))
        serve = runs[mid][3]
        if serve:
            seconds = serve["medianMs"] / 1000.0
            targets.append(("W5 N=%d serve: saved post to reloaded page at most 0.5 s (median of %d)" % (
                mid, len(serve["editToReloadMs"])), seconds, seconds <= 0.5))
    if mid in runs and large in runs and large != mid:
        per_mid = runs[mid][0]["prsloom"]["median"] / mid
        per_large = runs[large][0]["prsloom"]["median"] / large
        targets.append(("W5 time per post at N=%d within 1.2x of N=%d" % (large, mid), per_large / per_mid,
                        per_large / per_mid <= 1.2))
        for program in ("prsloom-md", "prsloom alone"):
            grown = runs[large][1][program] / runs[mid][1][program]
            targets.append(("W5 peak memory of %s, N=%d over N=%d, under 2x" % (program.split()[0], large, mid),
                            grown, grown < 2))


# ---------------------------------------------------------------- busy machine

BUSY_MB = 2048
# A virtual machine's kernel may hand memory that was freed back to its host
# (free page reporting) a couple of seconds after the free; a run that starts
# before that finds the memory still backed, one that starts after pays to
# have it backed again. Without a wait, each run fell on either side by chance
# (runs of 0.1 s and 0.5 s alike, for the floor as for the program), and a
# median of seven was a coin's throw. The wait puts every run on the same side.
BUSY_SETTLE_S = 3


def busy_variant(tools, busy):
    """The floor and the program, each run after busy_memory has taken and
    freed BUSY_MB in small pieces, BUSY_SETTLE_S seconds before."""
    chosen = [t for t in tools if t.floor or t.name == "prsloom"]
    return [Tool(t.name, t.command, t.cwd, t.output, floor=t.floor,
                 setup="%s && '%s' %d && sleep %d" % (t.prepare(), busy, BUSY_MB, BUSY_SETTLE_S))
            for t in chosen]


def measure_busy(title, tools, args, scratch, key, results, check, busy):
    """Times the busy variant of a workload; returns prsloom over the floor."""
    busy_tools = busy_variant(tools, busy)
    times = time_tools(busy_tools, max(args.runs, 7), 1, os.path.join(scratch, key + ".json"))
    check()
    print_table(title + ", busy machine (%d MB taken and freed %d s before each run)"
                % (BUSY_MB, BUSY_SETTLE_S), busy_tools,
                times, {})
    results[key] = {"title": title + " busy", "times": times, "memory": {}}
    return times["prsloom"]["median"] / times["floor"]["median"]


# ---------------------------------------------------------------- report

def print_table(title, tools, times, memory):
    print("\n## " + title)
    floor = next((t for t in tools if t.floor), None)
    base = times[floor.name]["median"] if floor else None
    ours = times["prsloom"]["median"]
    width = max([10] + [len(t.name) for t in tools])
    print("%-*s %10s %9s %9s %9s %9s %12s" % (width, "tool", "median s", "user s", "sys s", "peak MB",
                                              "x floor", "prsloom / x"))
    for t in tools:
        r = times[t.name]
        print("%-*s %10.4f %9.4f %9.4f %9.1f %9.2f %12.2f" % (
            width, t.name, r["median"], r["user"], r["system"], memory.get(t.name, float("nan")),
            r["median"] / base if base else float("nan"), r.get("ours", ours) / r["median"]))
    sys.stdout.flush()


def summary_row(label, tools, times):
    """One line of the closing table: the program, both floors and the fastest peer."""
    def median(pick):
        tool = next((t for t in tools if pick(t)), None)
        return times[tool.name]["median"] if tool else None
    peers = [t for t in tools if is_peer(t)]
    best = min(peers, key=lambda t: times[t.name]["median"], default=None)
    return (label, times["prsloom"]["median"], median(lambda t: t.old_floor), median(lambda t: t.floor),
            best.name if best else None, times[best.name]["median"] if best else None,
            times[best.name]["ours"] if best else None)


def print_summary(rows):
    print("\n## Summary: median wall time in seconds, and prsloom's time over each")
    print("%-16s %8s %9s %9s %-9s %8s %8s %8s %8s" % (
        "workload", "prsloom", "old floor", "strongest", "peer", "peer s", "x old", "x strong", "x peer"))

    def cell(value, form):
        return form % value if value is not None else "-"
    for label, ours, old, strong, peer, peer_time, ours_beside_peer in rows:
        print("%-16s %8.4f %9s %9s %-9s %8s %8s %8s %8s" % (
            label, ours, cell(old, "%.4f"), cell(strong, "%.4f"), peer or "-", cell(peer_time, "%.4f"),
            cell(ours / old if old else None, "%.2f"), cell(ours / strong if strong else None, "%.2f"),
            cell(ours_beside_peer / peer_time if peer_time else None, "%.2f")))


def file_mb(*paths):
    return sum(os.path.getsize(p) for p in paths) / (1024.0 * 1024.0)


def is_peer(tool):
    return not tool.floor and not tool.old_floor and not tool.variant and tool.name != "prsloom"


# Program and floors that each take under this many seconds get more rounds.
SHORT_RUN_S = 1.0


def core_runs(core, runs):
    """The rounds for the program and its floors: three times as many, and at
    least 15, where one round of them takes under a second each. Their medians
    are what every ratio to a floor rests on; at a tenth of a second, one
    writeback or huge-page compaction on this shared machine moves a single
    run by a fifth, and five rounds leave the median to chance."""
    started = time.monotonic()
    for tool in core:
        run_once(tool)
    each = (time.monotonic() - started) / max(1, len(core))
    return max(3 * runs, 15) if each < SHORT_RUN_S else runs


def time_apart(tools, runs, json_path, peer_runs=None, peer_warmup=1, core_each=None, core_warmup=1):
    """Times the program and its floors in rounds of their own, and then the
    peers in rounds of their own beside the program again.

    A peer that writes a large file leaves its pages to be written back to the
    disk while the next command runs; interleaved with the floors, that load
    slowed the floors and flattered the program's ratios against them. Each
    peer's entry keeps, under "ours", the program's median in the peers'
    rounds, which its own ratio is taken against. `core_each`, the mean
    time of the program's and the floors' runs when the caller has just
    taken it, spares the run that measures it here."""
    core = [t for t in tools if not is_peer(t)]
    peers = [t for t in tools if is_peer(t)]
    os.sync()
    if core_each is None:
        rounds = core_runs(core, runs)
    else:
        rounds = max(3 * runs, 15) if core_each < SHORT_RUN_S else runs
    times = time_tools(core, rounds, core_warmup, json_path)
    if not peers:
        return times
    os.sync()
    ours = next(t for t in core if t.name == "prsloom")
    beside = time_tools([ours] + peers, peer_runs or runs, peer_warmup, json_path)
    for peer in peers:
        times[peer.name] = dict(beside[peer.name], ours=beside[ours.name]["median"])
    return times


def measure(title, tools, args, scratch, key, results, check, runs=None):
    for tool in tools:
        run_once(tool)
    check()
    times = time_apart(tools, runs or args.runs, os.path.join(scratch, key + ".json"))
    memory = {t.name: peak_memory_mb(t) for t in tools}
    check()
    print_table(title, tools, times, memory)
    results[key] = {"title": title, "times": times, "memory": memory}
    return times, memory


def top_exponent(points):
    """The exponent over the last step of a series: where the work dominates the start-up."""
    (s0, t0), (s1, t1) = points[-2], points[-1]
    return math.log(t1 / t0) / math.log(s1 / s0)


def write_rate_table(results, prefix, path):
    """Items per second of every tool at each size of the workloads whose key
    starts with `prefix`, as a table for gnuplot; returns the number of tools."""
    keys = sorted((k for k in results if k.startswith(prefix)), key=lambda k: int(k[len(prefix):]))
    tools = []
    for k in keys:
        for name in results[k]["times"]:
            if name not in tools:
                tools.append(name)
    with open(path, "w") as f:
        # Quoted, since a name such as "old floor" holds a blank.
        f.write("size " + " ".join('"%s"' % name for name in tools) + "\n")
        for k in keys:
            n = int(k[len(prefix):])
            row = [str(n)]
            for name in tools:
                t = results[k]["times"].get(name)
                row.append("%.1f" % (n / t["median"]) if t else "NaN")
            f.write(" ".join(row) + "\n")
    return len(tools)


def histogram(path, columns, title, ylabel, xlabel):
    return """set title '%s'
set style data histogram
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set logscale y
set ylabel '%s'
set xlabel '%s'
set key top left
set grid ytics
plot '%s' using 2:xtic(1) title columnhead(2)%s
""" % (title, ylabel, xlabel, path,
       "".join(", '' using %d title columnhead(%d)" % (c, c) for c in range(3, columns + 2)))


def plot(results, growth, target):
    """One PNG: pages per second of each tool on W1, posts per second on W5,
    and the W4 growth series."""
    if not have("gnuplot"):
        print("gnuplot missing: no plot")
        return
    folder = os.path.dirname(os.path.abspath(target))
    os.makedirs(folder, exist_ok=True)
    pages = os.path.join(folder, ".pages.dat")
    posts = os.path.join(folder, ".posts.dat")
    series = os.path.join(folder, ".growth.dat")
    page_tools = write_rate_table(results, "w1-", pages)
    post_tools = write_rate_table(results, "w5-", posts)
    lines = []
    with open(series, "w") as f:
        for index, (name, points) in enumerate(growth.items()):
            first_size, first_time = points[0]
            for size, t in points:
                f.write("%g %g\n" % (size / first_size, t / first_time))
            f.write("\n\n")
            lines.append("'%s' index %d with linespoints lw 2 title '%s (exponent %.2f)'" %
                         (series, index, name, fit_exponent(points)))
    panels = [histogram(pages, page_tools, "W1 many pages: pages per second (higher is better)",
                        "pages per second", "pages in the listing")] if page_tools else []
    if post_tools:
        panels.append(histogram(posts, post_tools, "W5 Markdown blog: posts per second (higher is better)",
                                "posts per second", "posts"))
    script = """
set terminal pngcairo size %d,540 font "sans,11"
set output '%s'
set multiplot layout 1,%d
%s
unset style
set style data linespoints
set title 'W4 growth of prsloom: time against size, relative to the smallest point'
set logscale xy
set xlabel 'size / smallest size'
set ylabel 'time / time at the smallest size'
set key top left
set grid xtics ytics
plot x with lines dt 2 lc rgb 'gray' title 'linear', %s
unset multiplot
""" % (700 * (len(panels) + 1), os.path.abspath(target), len(panels) + 1,
       "unset style\nunset logscale\n".join(panels), ", ".join(lines) if lines else "1/0 notitle")
    subprocess.run(["gnuplot"], input=script.encode(), check=True)
    for path in (pages, posts, series):
        os.remove(path)
    print("plot: %s" % target)


class Tee:
    """Standard output that also goes to a report file."""

    def __init__(self, stream, path):
        self.stream, self.file = stream, open(path, "w")

    def write(self, text):
        self.stream.write(text)
        self.file.write(text)

    def flush(self):
        self.stream.flush()
        self.file.flush()


def pin_cores(count):
    """Pins this script, and so every tool it starts, to the last `count` of
    the cores it may use, so that every side of a comparison has the same
    cores; says which."""
    cores = sorted(os.sched_getaffinity(0))
    if 0 < count < len(cores):
        cores = cores[-count:]
        os.sched_setaffinity(0, cores)
        return "pinned to %d of %d: %s" % (count, os.cpu_count(), ",".join(map(str, cores)))
    return "all %d" % len(cores)


def load_note():
    """The machine's load, which other work on a shared machine adds to."""
    return "load average %.1f %.1f %.1f (1, 5, 15 min) at %s UTC" % (
        os.getloadavg() + (time.strftime("%H:%M", time.gmtime()),))


def machine_summary():
    lines = []
    try:
        lscpu = subprocess.run(["lscpu"], capture_output=True, text=True).stdout
        keep = ("Architecture", "Model name", "CPU(s)", "Thread(s) per core", "CPU max MHz",
                "L2 cache", "L3 cache", "Hypervisor vendor")
        lines += [l.strip() for l in lscpu.splitlines() if l.split(":")[0].strip() in keep]
    except OSError:
        pass
    lines.append("Kernel: " + " ".join(os.uname()[2:4]))
    for compiler in ("c++", "cc"):
        try:
            lines.append("%s: %s" % (compiler, subprocess.run([compiler, "--version"], capture_output=True,
                                                               text=True).stdout.splitlines()[0]))
        except (OSError, IndexError):
            pass
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="small sizes, under a minute")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--scratch", default=os.path.join(os.environ.get("TMPDIR", "/tmp"), "prsloom-compare"))
    parser.add_argument("--prsloom", default=os.path.join(REPO, "build", "bench", "prsloom"))
    parser.add_argument("--floors", default=os.path.join(REPO, "build", "bench", "bench"))
    parser.add_argument("--md", default=os.path.join(REPO, "build", "bench", "prsloom-md"))
    parser.add_argument("--serve", default=None, help="prsloom-serve (default: beside prsloom-md)")
    parser.add_argument("--eleventy-dir", default=os.path.join(REPO, "build", "peers", "eleventy"),
                        help="folder that npm installs eleventy into for W5")
    parser.add_argument("--site", default=None, help="prsloom-site (default: beside prsloom-md)")
    parser.add_argument("--only", default="W1,W2,W3,W4,W5,W6", help="comma-separated workloads")
    parser.add_argument("--runs", type=int, default=None, help="timed runs per tool")
    parser.add_argument("--pages", default=None, help="comma-separated page counts for W1")
    parser.add_argument("--posts", default=None, help="comma-separated post counts for W5")
    parser.add_argument("--full-posts", default=None, help="comma-separated post counts for W6")
    parser.add_argument("--peers", default="all", help="'all', 'none' or comma-separated peer names")
    parser.add_argument("--report", default=None, help="also write the report to this file")
    parser.add_argument("--plot", default=None, help="PNG file for the plot")
    parser.add_argument("--no-install", action="store_true", help="never install missing peers")
    parser.add_argument("--cores", type=int, default=8,
                        help="run every tool on this many cores, the same for all (0: on every core)")
    parser.add_argument("--strict", action="store_true", help="exit with status 1 when a target is missed")
    args = parser.parse_args()
    if args.report:
        sys.stdout = Tee(sys.stdout, args.report)

    install_missing(not args.no_install and args.peers != "none")
    pinned = pin_cores(args.cores)
    if not have("hyperfine") or not have("/usr/bin/time"):
        sys.exit("hyperfine and /usr/bin/time are needed (Debian: hyperfine, time)")
    for path in (args.prsloom, os.path.join(args.floors, "floor_pages")):
        if not os.access(path, os.X_OK):
            sys.exit("not built: %s (cmake --workflow --preset bench)" % path)
    args.prsloom = os.path.abspath(args.prsloom)
    args.floors = os.path.abspath(args.floors)
    if args.runs is None:
        args.runs = 3 if args.quick else 5
    only = set(args.only.upper().split(","))
    scratch = os.path.abspath(args.scratch)
    os.makedirs(scratch, exist_ok=True)

    peers = ("jinja2", "hugo", "sed", "envsubst", "m4", "gpp", "tr", "perl", "python", "eleventy", "jekyll",
             "taskset")
    asked = set(peers) if args.peers == "all" else set() if args.peers == "none" else \
        set(args.peers.split(","))
    wanted = set()
    for peer in peers:
        if peer not in asked:
            continue
        present = python_has_jinja2() if peer == "jinja2" else have("npm") if peer == "eleventy" else \
            have("python3" if peer == "python" else peer)
        if present:
            wanted.add(peer)
        else:
            print("# peer %s: not installed, skipped" % peer)

    print("# prsloom side by side: seed %d, %s, %d timed runs after 1 warm-up"
          % (args.seed, "quick" if args.quick else "full", args.runs))
    for line in machine_summary():
        print("# " + line)
    print("# cores: %s" % pinned)
    print("# %s" % load_note())
    print("# program: %s" % args.prsloom)
    print("# peers: %s" % ", ".join(sorted(wanted)))
    sys.stdout.flush()

    results = {}
    growth = {}
    targets = []
    summary = []
    page_counts = [200, 500, 1000] if args.quick else [1000, 10000, 100000]
    if args.pages:
        page_counts = [int(n) for n in args.pages.split(",")]
    if "W1" in only or "W4" in only:
        for n in page_counts:
            print("\n# %s" % load_note())
            tools, names, expected = make_w1(scratch, n, args.seed, wanted if "W1" in only else set(),
                                             args.prsloom, args.floors)
            times, memory = measure("W1 many pages, N=%d" % n, tools, args, scratch, "w1-%d" % n, results,
                                    lambda: check_folders(tools, names, expected),
                                    runs=3 if n >= 100000 else None)
            growth.setdefault("pages", []).append((n, times["prsloom"]["median"]))
            summary.append(summary_row("W1 N=%d" % n, tools, times))
            if n >= 10000 or (args.quick and n == page_counts[-1]):
                ratio = times["prsloom"]["median"] / times["floor"]["median"]
                targets.append(("W1 N=%d within 1.3x of the strongest floor" % n, ratio, ratio <= 1.3))
                targets.append(("W1 N=%d peak memory under 16 MB" % n, memory["prsloom"],
                                memory["prsloom"] < 16))
            shutil.rmtree(os.path.join(scratch, "w1-%d" % n), ignore_errors=True)
        mems = [results["w1-%d" % n]["memory"]["prsloom"] for n in page_counts]
        targets.append(("W1 peak memory flat in N (largest / smallest)", mems[-1] / mems[0],
                        mems[-1] / mems[0] < 1.25))

    # On tmpfs a file costs little to create, so what the program adds per
    # page weighs more: the thinnest margin of W1.
    shm = "/dev/shm"
    if "W1" in only and os.path.isdir(shm) and os.access(shm, os.W_OK):
        n = page_counts[-1] if args.quick else 10000
        base = os.path.join(shm, "prsloom-compare")
        tools, names, expected = make_w1(base, n, args.seed, set(), args.prsloom, args.floors)
        times, _ = measure("W1 many pages on tmpfs (%s), N=%d" % (shm, n), tools, args, base,
                           "tmpfs-w1-%d" % n, results, lambda: check_folders(tools, names, expected))
        summary.append(summary_row("W1 tmpfs N=%d" % n, tools, times))
        ratio = times["prsloom"]["median"] / times["floor"]["median"]
        targets.append(("W1 tmpfs N=%d within 1.3x of the strongest floor" % n, ratio, ratio <= 1.3))
        shutil.rmtree(base, ignore_errors=True)

    big = (4 << 20) if args.quick else (64 << 20)
    busy = os.path.join(args.floors, "busy_memory")
    if "W2" in only:
        print("\n# %s" % load_note())
        tools, expected, refs = make_w2(scratch, big, args.seed, wanted, args.prsloom, args.floors)
        times, memory = measure("W2 one big expansion, %d MB template, %d references" % (big >> 20, refs),
                                tools, args, scratch, "w2", results, lambda: check_files(tools, expected))
        summary.append(summary_row("W2", tools, times))
        ratio = times["prsloom"]["median"] / times["floor"]["median"]
        targets.append(("W2 within 1.2x of the strongest floor", ratio, ratio <= 1.2))
        ratio = measure_busy("W2 one big expansion", tools, args, scratch, "w2-busy", results,
                             lambda: check_files(tools, expected), busy)
        targets.append(("W2 busy machine within 1.2x of the strongest floor", ratio, ratio <= 1.2))
        prsloom_tool = next(t for t in tools if t.name == "prsloom")
        held = file_mb(prsloom_tool.output, os.path.join(prsloom_tool.cwd, "big.tpl"))
        targets.append(("W2 peak memory within 1.2x of page plus template", memory["prsloom"] / held,
                        memory["prsloom"] / held <= 1.2))
        shutil.rmtree(os.path.join(scratch, "w2-%d" % big), ignore_errors=True)

    if "W3" in only:
        print("\n# %s" % load_note())
        cases, page = make_w3(scratch, big, args.seed, wanted, args.prsloom, args.floors)
        expects = {"c2": _squeeze(page.replace(b"\r", b" ").replace(b"\n", b" "))}
        expects["l"] = filter_l(page)
        expects["c2l"] = filter_l(expects["c2"])
        for mode, tools in cases.items():
            times, memory = measure("W3 output filter %s on a %d MB page" % (mode, big >> 20), tools, args,
                                    scratch, "w3-" + mode, results,
                                    lambda: check_files(tools, expects[mode]))
            summary.append(summary_row("W3 " + mode, tools, times))
            ratio = times["prsloom"]["median"] / times["floor"]["median"]
            targets.append(("W3 %s within 1.2x of the strongest floor" % mode, ratio, ratio <= 1.2))
            ratio = measure_busy("W3 output filter %s" % mode, tools, args, scratch, "w3-busy-" + mode,
                                 results, lambda: check_files(tools, expects[mode]), busy)
            targets.append(("W3 %s busy machine within 1.2x of the strongest floor" % mode, ratio,
                            ratio <= 1.2))
            prsloom_tool = next(t for t in tools if t.name == "prsloom")
            held = file_mb(prsloom_tool.output, os.path.join(prsloom_tool.cwd, "page.tpl"))
            targets.append(("W3 %s peak memory within 1.2x of page plus template" % mode,
                            memory["prsloom"] / held, memory["prsloom"] / held <= 1.2))
        shutil.rmtree(os.path.join(scratch, "w3-%d" % big), ignore_errors=True)
        measure_big_page(scratch, args.seed, args.prsloom, 128 if args.quick else 1024, targets)

    if "W4" in only:
        print("\n# %s" % load_note())
        var_counts = [10, 1000, 10000] if args.quick else [10, 1000, 100000]
        template = (2 << 20) if args.quick else (8 << 20)
        for v in var_counts:
            tool, expected = make_growth_vars(scratch, v, args.seed, args.prsloom, template)
            times, _ = measure("W4 distinct variables, V=%d (%d MB template)" % (v, template >> 20), [tool],
                               args, scratch, "w4-vars-%d" % v, results, lambda: check_files([tool], expected))
            growth.setdefault("variables", []).append((v, times["prsloom"]["median"]))
            shutil.rmtree(tool.cwd, ignore_errors=True)
        sizes = [4 << 10, 64 << 10, 1 << 20] + ([8 << 20] if args.quick else [16 << 20, 64 << 20])
        for s in sizes:
            tools, expected, _ = make_w2(scratch, s, args.seed, set(), args.prsloom, args.floors)
            ours = [t for t in tools if t.name == "prsloom"]
            times, _ = measure("W4 template size %d KB" % (s >> 10), ours, args, scratch,
                               "w4-size-%d" % s, results, lambda: check_files(ours, expected))
            growth.setdefault("template bytes", []).append((s, times["prsloom"]["median"]))
            shutil.rmtree(os.path.join(scratch, "w2-%d" % s), ignore_errors=True)
        for levels in [1, 8, 64, 250]:
            tool, expected = make_growth_nesting(scratch, levels, args.seed, args.prsloom)
            times, _ = measure("W4 nested file references, %d levels" % levels, [tool], args, scratch,
                               "w4-nest-%d" % levels, results, lambda: check_files([tool], expected))
            growth.setdefault("nesting levels", []).append((levels, times["prsloom"]["median"]))
            shutil.rmtree(tool.cwd, ignore_errors=True)
        for count in [1000, 10000, 30000] if args.quick else [1000, 10000, 100000]:
            tool, expected = make_growth_appends(scratch, count, args.prsloom)
            times, _ = measure("W4 index items appended one by one, %d items" % count, [tool], args, scratch,
                               "w4-appends-%d" % count, results, lambda: check_files([tool], expected))
            growth.setdefault("appended items", []).append((count, times["prsloom"]["median"]))
            shutil.rmtree(tool.cwd, ignore_errors=True)

    if "W5" in only:
        programs = {"prsloom": args.prsloom, "md": os.path.abspath(args.md),
                    "serve": os.path.abspath(args.serve or os.path.join(os.path.dirname(args.md),
                                                                        "prsloom-serve")),
                    "floor_blog": os.path.join(args.floors, "floor_blog")}
        if not all(os.access(programs[k], os.X_OK) for k in ("md", "floor_blog")):
            print("\n# W5 left out: prsloom-md and floor_blog are built only with cmark-gfm")
        else:
            if "eleventy" in wanted:
                programs["eleventy"] = blog_sites.eleventy_command(os.path.abspath(args.eleventy_dir))
                if not programs["eleventy"]:
                    print("# peer eleventy: npm could not install it, skipped")
            runs = {}
            for count in w5_counts(args):
                started = time.monotonic()
                print("\n# %s" % load_note())
                tools, posts, rebuild = make_w5(scratch, count, args.seed, wanted, programs)
                runs[count] = measure_w5(count, tools, posts, rebuild, args, scratch, results, programs)
                summary.append(summary_row("W5 N=%d" % count, [t for t in tools if t.name in runs[count][0]],
                                           runs[count][0]))
                shutil.rmtree(os.path.join(scratch, "w5-%d" % count), ignore_errors=True)
                print("# W5 at %d posts took %.0f s" % (count, time.monotonic() - started))
            w5_targets(args, runs, targets)

    if "W6" in only:
        compare_w6.run(sys.modules[__name__], args, wanted, scratch, results, targets, summary)

    if growth:
        print("\n## W4 growth: exponent of time against size, fitted over the series and over its last step")
        for name, points in growth.items():
            if len(points) < 2:
                continue
            e, top = fit_exponent(points), top_exponent(points)
            print("%-16s %s  exponent %.2f, last step %.2f" % (
                name, "  ".join("%g:%.4fs" % p for p in points), e, top))
            targets.append(("W4 %s exponent at most 1.15" % name, e, e <= 1.15))
            targets.append(("W4 %s exponent of the last step at most 1.15" % name, top, top <= 1.15))

    if summary:
        print_summary(summary)

    print("\n## Targets")
    width = max([56] + [len(what) for what, _, _ in targets])
    for what, value, ok in targets:
        print("%-*s %8.2f  %s" % (width, what, value, "met" if ok else "MISSED"))
    with open(os.path.join(scratch, "results.json"), "w") as f:
        json.dump({"results": results, "growth": growth}, f, indent=1)
    if args.plot:
        plot(results, growth, args.plot)
        compare_w6.plot_w6(results, os.path.join(os.path.dirname(os.path.abspath(args.plot)), "performance-w6.png"))
    missed = [what for what, _, ok in targets if not ok]
    return 1 if args.strict and missed else 0


if __name__ == "__main__":
    sys.exit(main())
