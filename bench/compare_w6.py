"""W6 of compare.py: the full blog (bench/blog_full.py) with the same
features on every side, beside the Markdown floor on one core and on every
core, at each size; its rows of the Targets table and its plot of time
against posts."""

import json
import os
import shutil
import signal
import subprocess
import sys
import time

import blog_full


def w6_counts(args):
    if args.full_posts:
        return [int(n) for n in args.full_posts.split(",")]
    return [200, 1000, 2000] if args.quick else [1000, 10000, 100000]


# Hugo's memory grows with the posts (2.6 GB at 10,000): at the largest size
# it runs within this much address space, so that it fails rather than
# taking the machine's memory from everything else.
HUGO_LIMIT_KB = 14 * 1024 * 1024


def make_w6(lib, base, count, seed, wanted, programs):
    """The full blog of `count` posts in each tool's form; returns the tools and the posts."""
    root = os.path.join(base, "w6-%d" % count)
    shutil.rmtree(root, ignore_errors=True)
    source = os.path.join(root, "posts")
    posts = blog_full.make_posts(source, count, seed)
    floor = blog_full.floor_site(root, posts, source)
    ours = blog_full.prsloom_site(root, posts, source, programs["site"])
    floor_command = "'%s' %%s slugs.txt posts out header.html footer.html" % programs["floor_blog"]
    tools = [
        lib.Tool("parallel floor", floor_command % ("--jobs %d" % os.cpu_count()), floor,
                 os.path.join(floor, "out"), floor=True, fresh=True),
        lib.Tool("floor, one core", floor_command % "", floor, os.path.join(floor, "out"), fresh=True,
                 variant=True),
        lib.Tool("prsloom", "'%s' @prsloom-md.args && '%s' > /dev/null" % (programs["md"], programs["prsloom"]),
                 ours, os.path.join(ours, "out"), setup="sh clean.sh"),
    ]
    if "hugo" in wanted:
        site = blog_full.hugo_site(root, posts, source)
        limit = "ulimit -v %d && " % HUGO_LIMIT_KB if count >= 100000 else ""
        tools.append(lib.Tool("hugo", limit + "hugo --quiet", site, os.path.join(site, "out"), fresh=True))
    return tools, posts


def run_checked(tool, seconds):
    """Runs `tool` once; its finished process, or None when it takes longer than `seconds`."""
    subprocess.run(["bash", "-c", tool.prepare()], check=True)
    child = subprocess.Popen(["bash", "-c", tool.command], cwd=tool.cwd, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, start_new_session=True)
    try:
        _, err = child.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)  # the shell and the tool it started
        child.communicate()
        return None
    return subprocess.CompletedProcess(child.args, child.returncode, None, err)


def check_w6(tools, posts):
    for tool in tools:
        if tool.floor or tool.variant:
            # The floors make the posts' pages and one index, no more.
            made = len([n for n in os.listdir(tool.output) if blog_full.POST_PAGE.fullmatch(n)])
            fault = None if made == len(posts) else "%s wrote %d post pages, not %d" % (tool.name, made, len(posts))
        else:
            fault = blog_full.check_full_blog(tool.name, tool.output, posts)
        if fault:
            sys.exit("W6: " + fault)


def measure_w6(lib, count, tools, posts, args, scratch, results):
    """Times W6 at `count` posts; returns the times and the peak memory."""
    kept = []
    for tool in tools:
        if lib.is_peer(tool):
            started = time.monotonic()
            ended = run_checked(tool, 900)
            if ended is None:
                print("# %s took over 15 minutes at %d posts: left out" % (tool.name, count))
                continue
            if ended.returncode != 0 and count >= 100000:
                print("# %s did not finish the blog of %d posts within %d GB of address space (status %d "
                      "after %.0f s: %s): left out" % (
                          tool.name, count, HUGO_LIMIT_KB >> 20, ended.returncode, time.monotonic() - started,
                          ended.stderr.decode(errors="replace").strip().splitlines()[:1]))
                continue
        else:
            lib.run_once(tool)
        kept.append(tool)
    check_w6(kept, posts)
    large = count >= 10000
    runs = 1 if count >= 100000 else 3 if large else args.runs
    times = lib.time_apart(kept, runs, os.path.join(scratch, "w6-%d.json" % count),
                           peer_runs=1 if large else runs, peer_warmup=0 if large else 1)
    memory = {t.name: lib.peak_memory_mb(t) for t in kept}
    check_w6(kept, posts)
    ours = next(t for t in kept if t.name == "prsloom")
    megabytes = sum(os.path.getsize(os.path.join(ours.cwd, "posts", p.slug + ".md")) for p in posts) / 1e6
    lib.print_table("W6 full blog, %d posts (%.0f MB of Markdown; %d tags)" % (
        count, megabytes, len({t for p in posts for t in p.tags})), kept, times, memory)
    floor = times["parallel floor"]["median"]
    print("prsloom over the parallel floor: %.2f (%.2f s above it)" % (
        times["prsloom"]["median"] / floor, times["prsloom"]["median"] - floor))
    results["w6-%d" % count] = {"title": "W6 %d posts" % count, "times": times, "memory": memory}
    return times, memory


def w6_targets(runs, targets, wanted):
    if "hugo" not in wanted:
        return  # the targets are taken against hugo alone
    for n, (times, memory) in sorted(runs.items()):
        if "hugo" not in times:
            targets.append(("W6 N=%d at most 0.3x hugo (hugo did not finish: not measured)" % n, float("nan"),
                            False))
            continue
        ratio = times["hugo"]["ours"] / times["hugo"]["median"]
        targets.append(("W6 N=%d at most 0.3x hugo" % n, ratio, ratio <= 0.3))
        # In fiftieths of hugo's, so that the table's two decimals show it.
        share = 50 * memory["prsloom"] / memory["hugo"]
        targets.append(("W6 N=%d peak memory at most 1/50 of hugo's (x50)" % n, share, share <= 1))


def plot_w6(results, target):
    """A PNG of each tool's time against the posts of W6, both axes
    logarithmic, drawn by the first Python that has matplotlib."""
    keys = sorted((k for k in results if k.startswith("w6-")), key=lambda k: int(k[3:]))
    if not keys:
        return
    data = target + ".json"
    with open(data, "w") as f:
        json.dump({k: results[k] for k in keys}, f)
    for python in (sys.executable, "/usr/bin/python3"):
        done = subprocess.run([python, os.path.abspath(__file__), data, target], stderr=subprocess.DEVNULL)
        if done.returncode == 0:
            print("W6 plot: %s" % target)
            break
    else:
        print("matplotlib missing (Debian: python3-matplotlib): no W6 plot")
    os.remove(data)


def draw(data, target):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    with open(data) as f:
        results = json.load(f)
    keys = sorted(results, key=lambda k: int(k[3:]))
    names = []
    for k in keys:
        names += [name for name in results[k]["times"] if name not in names]
    figure, axes = plt.subplots(figsize=(8, 5.5))
    for name in names:
        points = [(int(k[3:]), results[k]["times"][name]["median"]) for k in keys if name in results[k]["times"]]
        axes.plot([n for n, _ in points], [t for _, t in points], marker="o", label=name,
                  linestyle="--" if "floor" in name else "-")
    axes.set_xscale("log")
    axes.set_yscale("log")
    axes.set_xlabel("posts")
    axes.set_ylabel("median wall time, s")
    axes.set_title("W6 full blog: time against posts (lower is better)")
    axes.grid(True, which="both", alpha=0.3)
    axes.legend()
    figure.tight_layout()
    figure.savefig(target, dpi=100)


def run(lib, args, wanted, scratch, results, targets, summary):
    """W6 at each size; adds its rows to `results`, `targets` and `summary`."""
    programs = {"prsloom": args.prsloom, "md": os.path.abspath(args.md),
                "site": os.path.abspath(args.site or os.path.join(os.path.dirname(args.md), "prsloom-site")),
                "floor_blog": os.path.join(args.floors, "floor_blog")}
    missing = [k for k in ("md", "site", "floor_blog") if not os.access(programs[k], os.X_OK)]
    if missing:
        print("\n# W6 left out: not built: %s" % ", ".join(programs[k] for k in missing))
        return
    runs = {}
    for count in w6_counts(args):
        started = time.monotonic()
        subprocess.run(["uptime"])
        tools, posts = make_w6(lib, scratch, count, args.seed, wanted, programs)
        runs[count] = measure_w6(lib, count, tools, posts, args, scratch, results)
        summary.append(lib.summary_row("W6 N=%d" % count, [t for t in tools if t.name in runs[count][0]],
                                       runs[count][0]))
        shutil.rmtree(os.path.join(scratch, "w6-%d" % count), ignore_errors=True)
        print("# W6 at %d posts took %.0f s" % (count, time.monotonic() - started))
        sys.stdout.flush()
    w6_targets(runs, targets, wanted)


if __name__ == "__main__":
    # compare_w6.py RESULTS.json PLOT.png: the plot alone, for a Python of its own.
    draw(sys.argv[1], sys.argv[2])
