#!/usr/bin/env python3
"""Times prsloom-md side by side with the Markdown library's own program.

Generates N posts of about 5 KB (front matter, headings, paragraphs, lists,
a table, code, links, emphasis, carets and tildes) from a seed, then times:

  M1  conversion: prsloom-md over the posts folder, writing N variable files
      and a list, against cmark-gfm (same extensions, --unsafe,
      --validate-utf8) run once per post writing one HTML file each, as a
      script would; and, for the library's raw speed, cmark-gfm on every
      post at once as one document written to one file.
  M2  the blog end to end: examples/blog with the N posts, "prsloom-md
      @prsloom-md.args" and then "prsloom", against the conversion alone
      plus the prsloom run alone.
  M3  code highlighting: N posts made as those above, each code block of
      four lines in C, Python, shell or JavaScript, converted with
      highlighting against the same run with --no-highlight, which is its
      floor; the target is at most 1.5 times.
  M4  hostile Markdown, one post each: a paragraph of images and links
      (--hostile-kib of "![[]()", which the library parses in time with its
      square), against cmark-gfm on the same file, the target being at most
      its time; and a line of delimiters that needs more than the memory
      budget, the target being a stop within the budget and a little more.
      The peak is that of the largest process of the run.

Every figure is the median of --runs runs from a fresh state (the variable
files removed before each conversion). Prints the medians and the ratios of
this one run. Uses only the Python standard library.

Usage: bench/md_compare.py --md PRSLOOM_MD --prsloom PRSLOOM [--posts N]
                           [--runs K] [--seed N] [--scratch DIR] [--report FILE]
"""

import argparse
import os
import resource
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXTENSIONS = ["-e", "table", "-e", "strikethrough", "-e", "autolink", "-e", "tasklist"]
LETTERS = "abcdefghijklmnopqrstuvwxyz"


def word(rng):
    return "".join(rng.choice(LETTERS) for _ in range(rng.randint(2, 9)))


def sentence(rng):
    words = [word(rng) for _ in range(rng.randint(6, 16))]
    i = rng.randrange(len(words))
    words[i] = rng.choice(["*%s*", "**%s**", "`%s`", "[%s](https://a.example/x)",
                           "~~%s~~", "%s^2", "~%s"]) % words[i]
    return " ".join(words).capitalize() + "."


CODE_LINES = {
    "c": 'if (x%d > %d) { return "%s"; } /* %s */',
    "python": 'if x%d > %d: return "%s"  # %s',
    "sh": 'if [ "$x%d" -gt %d ]; then echo "%s"; fi  # %s',
    "js": 'if (x%d > %d) { return "%s"; } // %s',
}


def code_block(rng, language):
    if language is None:
        return "```\n" + "\n".join("x = %s ^ %d" % (word(rng), i) for i in range(4)) + "\n$\n```"
    lines = [CODE_LINES[language] % (i, rng.randint(0, 99), word(rng), word(rng))
             for i in range(4)]
    return "```%s\n%s\n```" % (language, "\n".join(lines))


def post(rng, n, languages=False):
    parts = ["---", "title: Post %d, %s" % (n, word(rng)),
             "date: 2026-%02d-%02d" % (rng.randint(1, 12), rng.randint(1, 28)),
             "tags: %s, %s" % (word(rng), word(rng)), "---", ""]
    size = 0
    while size < 5000:
        kind = rng.random()
        if kind < 0.5:
            block = "\n".join(sentence(rng) for _ in range(rng.randint(2, 5)))
        elif kind < 0.65:
            block = "## " + sentence(rng)
        elif kind < 0.8:
            block = "\n".join("- " + sentence(rng) for _ in range(rng.randint(2, 5)))
        elif kind < 0.9:
            block = code_block(rng, rng.choice(sorted(CODE_LINES)) if languages else None)
        else:
            block = "| a | b |\n|---|---|\n" + "\n".join(
                "| %s | %s |" % (word(rng), word(rng)) for _ in range(4))
        parts.append(block)
        parts.append("")
        size += len(block) + 1
    return "\n".join(parts)


def make_posts(folder, count, seed, languages=False):
    rng = random.Random(seed)
    os.makedirs(folder, exist_ok=True)
    for n in range(count):
        with open(os.path.join(folder, "p%05d.md" % n), "w") as f:
            f.write(post(rng, n, languages))


def clear_generated(site):
    for folder in ("posts", "code-posts"):
        if not os.path.isdir(os.path.join(site, folder)):
            continue
        for name in os.listdir(os.path.join(site, folder)):
            if not name.endswith(".md"):
                os.remove(os.path.join(site, folder, name))
    for name in os.listdir(os.path.join(site, "out")):
        if name != ".keep":
            os.remove(os.path.join(site, "out", name))


def timed(command, cwd, stdout=subprocess.DEVNULL):
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, stdout=stdout, check=True)
    return time.perf_counter() - start


def median_of(runs, setup, measure):
    times = []
    for _ in range(runs):
        setup()
        times.append(measure())
    return statistics.median(times)


def cmark_per_file(cmark, site, names):
    start = time.perf_counter()
    for name in names:
        src = os.path.join(site, "posts", name)
        with open(os.path.join(site, "out", name[:-3] + ".html"), "wb") as out:
            subprocess.run([cmark, "--unsafe", "--validate-utf8"] + EXTENSIONS + [src],
                           stdout=out, check=True)
    return time.perf_counter() - start


def cmark_all_at_once(cmark, site, names):
    with open(os.path.join(site, "out", "all.html"), "wb") as out:
        return timed([cmark, "--unsafe", "--validate-utf8"] + EXTENSIONS +
                     [os.path.join("posts", n) for n in names], site, out)


def timed_with_peak(command, cwd):
    """Seconds and the peak MB of the largest process among command's own."""
    start = time.perf_counter()
    child = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    return seconds, usage.ru_maxrss / 1024, child.returncode


def hostile(md, cmark, scratch, kib, runs):
    folder = os.path.join(scratch, "hostile")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    with open(os.path.join(folder, "images.md"), "w") as f:
        f.write("![[]()" * (kib * 1024 // 6) + "\n")
    with open(os.path.join(folder, "delimiters.md"), "w") as f:
        f.write("ab^~ *c* " * (10 * 1000 * 1000 // 9) + "\n")

    def ours(name):
        def clear():
            for stale in (name[:-3] + ".var", ".prsloom-md-cache"):
                if os.path.exists(os.path.join(folder, stale)):
                    os.remove(os.path.join(folder, stale))
        results = []
        for _ in range(runs):
            clear()
            results.append(timed_with_peak([md, "--no-front-matter", name], folder))
        return statistics.median(r[0] for r in results), max(r[1] for r in results), results[0][2]

    images, images_mb, images_status = ours("images.md")
    library = statistics.median(
        timed_with_peak([cmark, "--unsafe", "--validate-utf8"] + EXTENSIONS + ["images.md"], folder)[0]
        for _ in range(runs))
    dense, dense_mb, dense_status = ours("delimiters.md")
    return [
        "M4 hostile Markdown, one post each",
        "  %d KiB of images and links in a paragraph: prsloom-md %.3f s (%.0f MB, status %d), cmark-gfm %.3f s: %.2f (target 1.00 at most)" % (
            kib, images, images_mb, images_status, library, images / library),
        "  a 10 MB line of delimiters: prsloom-md %.3f s, %.0f MB, status %d (target: status 1, under 128 + 256 MB)" % (
            dense, dense_mb, dense_status),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--md", required=True)
    parser.add_argument("--prsloom", required=True)
    parser.add_argument("--posts", type=int, default=10000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seed", type=int, default=12)
    parser.add_argument("--hostile-kib", type=int, default=240)
    parser.add_argument("--scratch")
    parser.add_argument("--report")
    args = parser.parse_args()
    cmark = shutil.which("cmark-gfm")
    if cmark is None:
        sys.exit("md_compare: cmark-gfm is missing (Debian: apt-get install cmark-gfm)")
    md, core = os.path.abspath(args.md), os.path.abspath(args.prsloom)

    scratch = args.scratch or tempfile.mkdtemp(prefix="prsloom-md-bench-")
    site = os.path.join(scratch, "blog")
    shutil.rmtree(site, ignore_errors=True)
    shutil.copytree(os.path.join(REPO, "examples", "blog"), site,
                    ignore=lambda folder, names: names if folder.endswith("posts") else [])
    make_posts(os.path.join(site, "posts"), args.posts, args.seed)
    names = sorted(n for n in os.listdir(os.path.join(site, "posts")) if n.endswith(".md"))
    megabytes = sum(os.path.getsize(os.path.join(site, "posts", n)) for n in names) / 1e6

    def clear():
        clear_generated(site)

    convert = median_of(args.runs, clear, lambda: timed([md, "@prsloom-md.args"], site))
    per_file = median_of(args.runs, clear, lambda: cmark_per_file(cmark, site, names))
    at_once = median_of(args.runs, clear, lambda: cmark_all_at_once(cmark, site, names))

    clear()
    subprocess.run([md, "@prsloom-md.args"], cwd=site, check=True)
    core_alone = median_of(args.runs, lambda: None, lambda: timed([core], site))
    unchanged = median_of(args.runs, lambda: None, lambda: timed([md, "@prsloom-md.args"], site))

    end_to_end = median_of(args.runs, clear, lambda: timed(
        ["sh", "-c", '"$0" @prsloom-md.args && "$1" >/dev/null', md, core], site))

    make_posts(os.path.join(site, "code-posts"), args.posts, args.seed, languages=True)
    code_megabytes = sum(os.path.getsize(os.path.join(site, "code-posts", n))
                         for n in os.listdir(os.path.join(site, "code-posts"))) / 1e6
    plain = median_of(args.runs, clear, lambda: timed([md, "--no-highlight", "code-posts"], site))
    highlighted = median_of(args.runs, clear, lambda: timed([md, "code-posts"], site))
    with open(os.path.join(site, "code-posts", "p00000.var"), encoding="utf-8") as f:
        spans = "hl-keyword" in f.read()

    lines = [
        "prsloom-md, %d posts, %.1f MB of Markdown, median of %d runs" % (args.posts, megabytes, args.runs),
        "M1 conversion",
        "  prsloom-md (N variable files and a list)   %8.3f s" % convert,
        "  prsloom-md again, nothing changed          %8.3f s" % unchanged,
        "  cmark-gfm once per post (N HTML files)     %8.3f s   prsloom-md / this = %.2f" % (per_file, convert / per_file),
        "  cmark-gfm on all posts as one document     %8.3f s   prsloom-md / this = %.2f" % (at_once, convert / at_once),
        "M2 the blog end to end",
        "  prsloom-md, then prsloom                   %8.3f s" % end_to_end,
        "  conversion + prsloom alone                 %8.3f s   end to end / this = %.2f" % (convert + core_alone, end_to_end / (convert + core_alone)),
        "  (prsloom alone                             %8.3f s)" % core_alone,
        "M3 code highlighting, %d posts with code in 4 languages, %.1f MB%s" % (
            args.posts, code_megabytes, "" if spans else " (NOT HIGHLIGHTED: no library?)"),
        "  prsloom-md, highlighting on                %8.3f s" % highlighted,
        "  prsloom-md --no-highlight (floor)          %8.3f s   on / off = %.2f (target 1.50 at most)" % (plain, highlighted / plain),
    ]
    lines += hostile(md, cmark, scratch, args.hostile_kib, args.runs)
    report = "\n".join(lines) + "\n"
    sys.stdout.write(report)
    if args.report:
        with open(args.report, "w") as f:
            f.write(report)
    if not args.scratch:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
