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
import threading
import time

import blog_full
import blog_sites


def w6_counts(args):
    if args.full_posts:
        return [int(n) for n in args.full_posts.split(",")]
    return [200, 1000, 2000] if args.quick else [1000, 10000, 100000]


# A peer's run at one size is stopped when it passes either limit, and a
# size is not tried when the size before it shows that it would: hugo's
# memory grows with the posts (7.9 GB at 10,000), jekyll's and eleventy's time.
PEER_SECONDS = 900
PEER_MEMORY_MB = 12 * 1024
# A peer whose checked run takes longer than this is timed by that run alone,
# beside the program's median in its own rounds: rounds of several minutes
# each would make the whole comparison far longer for one more sample.
PEER_ALONE_S = 60
# The row of the starter blog with its code left plain: what highlighting costs.
PLAIN = "prsloom, no highlighting"


def make_w6(lib, base, count, seed, wanted, programs):
    """The full blog of `count` posts in each tool's form; returns the tools and the posts."""
    root = os.path.join(base, "w6-%d" % count)
    shutil.rmtree(root, ignore_errors=True)
    source = os.path.join(root, "posts")
    posts = blog_full.make_posts(source, count, seed)
    floor = blog_full.floor_site(root, posts, source)
    ours = blog_full.prsloom_site(root, posts, source, programs["site"])
    floor_command = "'%s' %%s slugs.txt posts out header.html footer.html" % programs["floor_blog"]
    # As a user builds it: prsloom-md, then the parts of all.mak side by side.
    build = "PRSLOOM='%s' PRSLOOM_MD='%s' '%s' build > /dev/null" % (
        programs["prsloom"], programs["md"], programs["site"])
    tools = [
        lib.Tool("parallel floor", floor_command % ("--jobs %d" % len(os.sched_getaffinity(0))), floor,
                 os.path.join(floor, "out"), floor=True, fresh=True),
        lib.Tool("floor, one core", floor_command % "", floor, os.path.join(floor, "out"), fresh=True,
                 variant=True),
        lib.Tool("prsloom", build, ours, os.path.join(ours, "out"), setup="sh clean.sh"),
    ]
    # Highlighting's cost, beside; left out at the largest size to keep the run short.
    if count < 100000:
        plain = blog_full.prsloom_site(root, posts, source, programs["site"], plain=True)
        tools.append(lib.Tool(PLAIN, build, plain, os.path.join(plain, "out"), setup="sh clean.sh", variant=True))
    if "hugo" in wanted:
        site = blog_full.hugo_site(root, posts, source)
        tools.append(lib.Tool("hugo", "hugo --quiet", site, os.path.join(site, "out"), fresh=True))
    if programs.get("eleventy"):
        site = blog_full.eleventy_site(root, posts, source, os.path.join(programs["eleventy_dir"], "node_modules"))
        tools.append(lib.Tool("eleventy", "'%s' --quiet > /dev/null" % programs["eleventy"], site,
                              os.path.join(site, "out"), fresh=True))
    if "jekyll" in wanted:
        site = blog_full.jekyll_site(root, posts, source)
        tools.append(lib.Tool("jekyll", "jekyll build --quiet", site, os.path.join(site, "out"), fresh=True))
    return tools, posts


def _group_rss_kb(session):
    """The resident memory of every process of `session`, added up, in KB."""
    total = 0
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue  # ended meanwhile
        if int(fields[3]) == session:
            total += int(fields[21]) * (os.sysconf("SC_PAGE_SIZE") >> 10)
    return total


class Watched:
    """How a run watched by run_watched went."""

    def __init__(self, status, seconds, peak_mb, all_mb, stopped, err):
        self.status, self.seconds, self.err = status, seconds, err
        # The largest process's peak (from /usr/bin/time, as every table's
        # peak MB), and the peak of all its processes at once, sampled.
        self.peak_mb, self.all_mb = peak_mb, all_mb
        self.stopped = stopped  # why it was stopped, or None


def run_watched(tool, seconds=None, memory_mb=None):
    """Runs `tool` once from its prepared state, sampling the memory of all
    its processes every 50 ms; stops them all when it takes longer
    than `seconds` or more than `memory_mb` at once."""
    subprocess.run(["bash", "-c", tool.prepare()], check=True)
    peak_file = os.path.join(tool.cwd, ".peak-memory")
    started = time.monotonic()
    child = subprocess.Popen(["/usr/bin/time", "-f", "%U %S %M", "-o", peak_file, "bash", "-c", tool.command],
                             cwd=tool.cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             start_new_session=True)
    err = []
    reader = threading.Thread(target=lambda: err.append(child.stderr.read()))
    reader.start()
    most, stopped = 0, None
    while child.poll() is None:
        most = max(most, _group_rss_kb(child.pid))
        if memory_mb and most > memory_mb * 1024:
            stopped = "passed %d GB of memory" % (memory_mb >> 10)
        elif seconds and time.monotonic() - started > seconds:
            stopped = "took over %d minutes" % (seconds // 60)
        if stopped:
            os.killpg(child.pid, signal.SIGKILL)  # time, the shell and the tool it started
            break
        time.sleep(0.05)
    child.wait()
    reader.join()
    elapsed = time.monotonic() - started
    peak = user = system = float("nan")
    if os.path.exists(peak_file):
        with open(peak_file) as f:
            words = f.read().split()
        os.remove(peak_file)
        if len(words) >= 3 and words[-1].isdigit():
            user, system, peak = float(words[-3]), float(words[-2]), int(words[-1]) / 1024.0
    # A single process's exact peak is a floor for the sampled sum.
    every = max(most / 1024.0, peak) if peak == peak else most / 1024.0
    run = Watched(child.returncode, elapsed, peak, every, stopped, err[0].decode(errors="replace"))
    run.user, run.system = user, system
    return run


def check_w6(tools, posts):
    for tool in tools:
        if tool.floor or tool.name == "floor, one core":
            # The floors make the posts' pages and one index, no more.
            made = len([n for n in os.listdir(tool.output) if blog_full.POST_PAGE.fullmatch(n)])
            fault = None if made == len(posts) else "%s wrote %d post pages, not %d" % (tool.name, made, len(posts))
        else:
            fault = blog_full.check_full_blog(tool.name, tool.output, posts, coloured=tool.name != PLAIN)
        if fault:
            sys.exit("W6: " + fault)


def too_large(tool, count, history):
    """Why `tool` is not tried at `count` posts, from its run at the size
    before (its time and memory grown in proportion), or None."""
    if tool.name not in history or tool.name == "hugo":
        return None  # hugo is tried, within the memory limit, at every size
    size, seconds, memory_mb = history[tool.name]
    scale = count / size
    if seconds * scale > PEER_SECONDS:
        return "its %.0f s at %d posts grow to about %.0f s, over the %d minutes allowed" % (
            seconds, size, seconds * scale, PEER_SECONDS // 60)
    if memory_mb * scale > PEER_MEMORY_MB:
        return "its %.0f MB at %d posts grow to about %.0f GB, over the %d GB allowed" % (
            memory_mb, size, memory_mb * scale / 1024, PEER_MEMORY_MB >> 10)
    return None


def measure_w6(lib, count, tools, posts, args, scratch, results, history):
    """Times W6 at `count` posts; returns the times and the peak memory of
    each tool's checked run (the largest process's, and all processes' at
    once)."""
    # Every tool's first run is checked, and its memory taken from it.
    kept, memory, every, alone = [], {}, {}, {}
    slowest, core_seconds = 0, []
    for tool in tools:
        if lib.is_peer(tool):
            why = too_large(tool, count, history)
            if why:
                print("# %s not run at %d posts: %s" % (tool.name, count, why))
                continue
            run = run_watched(tool, PEER_SECONDS, PEER_MEMORY_MB)
            if run.stopped or run.status != 0:
                lines = run.err.strip().splitlines()
                print("# %s did not finish the blog of %d posts: %s after %.0f s (%.1f GB at most at once)%s; "
                      "left out" % (tool.name, count, run.stopped or "status %d" % run.status, run.seconds,
                                    run.all_mb / 1024, (": %s" % lines[0][:200]) if lines else ""))
                continue
            history[tool.name] = (count, run.seconds, run.all_mb)
            if run.seconds > PEER_ALONE_S:
                alone[tool.name] = {"median": run.seconds, "user": run.user, "system": run.system, "runs": 1,
                                    "times": [run.seconds]}
            else:
                slowest = max(slowest, run.seconds)
        else:
            run = run_watched(tool)
            if run.status != 0:
                sys.exit("%s failed (%d): %s" % (tool.name, run.status, run.err[-2000:]))
            core_seconds.append(run.seconds)
        memory[tool.name], every[tool.name] = run.peak_mb, run.all_mb
        kept.append(tool)
    check_w6(kept, posts)
    large = count >= 10000
    runs = 1 if count >= 100000 else 3 if large else args.runs
    # A peer whose run takes more than ten seconds: its checked run above is
    # its warm-up, and three rounds are timed (one from 10,000 posts on). At
    # the largest size the checked run warms the program and the floors too.
    peer_runs = 1 if large else 3 if slowest > 10 else runs
    times = lib.time_apart([t for t in kept if t.name not in alone], runs,
                           os.path.join(scratch, "w6-%d.json" % count),
                           peer_runs=peer_runs, peer_warmup=0 if large or slowest > 10 else 1,
                           core_each=sum(core_seconds) / len(core_seconds),
                           core_warmup=0 if count >= 100000 else 1)
    for name, figures in alone.items():
        times[name] = dict(figures, ours=times["prsloom"]["median"])
        print("# %s timed by its checked run alone (over %d s), beside the program's median in its own rounds"
              % (name, PEER_ALONE_S))
    check_w6(kept, posts)
    ours = next(t for t in kept if t.name == "prsloom")
    megabytes = sum(os.path.getsize(os.path.join(ours.cwd, "posts", p.slug + ".md")) for p in posts) / 1e6
    lib.print_table("W6 full blog, %d posts (%.0f MB of Markdown; %d tags)" % (
        count, megabytes, len({t for p in posts for t in p.tags})), kept, times, memory)
    print("peak MB of all processes at once (sampled every 50 ms): %s" % ", ".join(
        "%s %.1f" % (t.name, every[t.name]) for t in kept))
    floor = times["parallel floor"]["median"]
    print("prsloom over the parallel floor: %.2f (%.2f s above it)" % (
        times["prsloom"]["median"] / floor, times["prsloom"]["median"] - floor))
    if PLAIN in times:
        print("prsloom with highlighting over without: %.2f" % (
            times["prsloom"]["median"] / times[PLAIN]["median"]))
    results["w6-%d" % count] = {"title": "W6 %d posts" % count, "times": times, "memory": memory,
                                "all processes": every}
    return times, memory, every


def w6_targets(runs, targets, wanted):
    for n, (times, memory, every, again) in sorted(runs.items()):
        if PLAIN in times:
            ratio = times["prsloom"]["median"] / times[PLAIN]["median"]
            targets.append(("W6 N=%d highlighting at most 1.5x its absence" % n, ratio, ratio <= 1.5))
        if again:
            ratio = again["median"] / times["prsloom"]["median"]
            targets.append(("W6 N=%d rebuild with nothing changed at most 0.25x the cold build" % n, ratio,
                            ratio <= 0.25))
        if "hugo" not in wanted:
            continue  # the other targets are taken against hugo alone
        if "hugo" not in times:
            targets.append(("W6 N=%d at most 0.3x hugo (hugo did not finish: not measured)" % n, float("nan"),
                            False))
            continue
        ratio = times["hugo"]["ours"] / times["hugo"]["median"]
        targets.append(("W6 N=%d at most 0.3x hugo" % n, ratio, ratio <= 0.3))
        # In fiftieths of hugo's, so that the table's two decimals show it;
        # the memory of all of a side's processes at once, so that the
        # program's workers count together.
        share = 50 * every["prsloom"] / every["hugo"]
        targets.append(("W6 N=%d peak memory at most 1/50 of hugo's (x50, all processes)" % n, share,
                        share <= 1))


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
    largest = int(keys[-1][3:])
    for name in names:
        points = [(int(k[3:]), results[k]["times"][name]["median"]) for k in keys if name in results[k]["times"]]
        label = name if points[-1][0] == largest else "%s (to %d posts)" % (name, points[-1][0])
        axes.plot([n for n, _ in points], [t for _, t in points], marker="o", label=label,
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
    if "eleventy" in wanted:
        programs["eleventy_dir"] = os.path.abspath(args.eleventy_dir)
        programs["eleventy"] = blog_sites.eleventy_command(programs["eleventy_dir"])
        if not programs["eleventy"]:
            print("# peer eleventy: npm could not install it, skipped")
    runs, history = {}, {}
    for count in w6_counts(args):
        started = time.monotonic()
        print("\n# %s" % lib.load_note())
        tools, posts = make_w6(lib, scratch, count, args.seed, wanted, programs)
        times, memory, every = measure_w6(lib, count, tools, posts, args, scratch, results, history)
        again = None
        if count < 100000:
            # The last run of the program was a full build: its cache is warm.
            ours = next(t for t in tools if t.name == "prsloom")
            rebuild = lib.Tool("rebuild", ours.command, ours.cwd, ours.output, setup="true")
            again = lib.time_tools([rebuild], args.runs, 1, os.path.join(scratch, "w6-rebuild.json"))["rebuild"]
            check_w6([lib.Tool("prsloom", ours.command, ours.cwd, ours.output)], posts)
            print("rebuild with nothing changed, cache warm: %.4f s (%.2f of the cold build)" % (
                again["median"], again["median"] / times["prsloom"]["median"]))
        runs[count] = (times, memory, every, again)
        summary.append(lib.summary_row("W6 N=%d" % count, [t for t in tools if t.name in times], times))
        shutil.rmtree(os.path.join(scratch, "w6-%d" % count), ignore_errors=True)
        print("# W6 at %d posts took %.0f s" % (count, time.monotonic() - started))
        sys.stdout.flush()
    w6_targets(runs, targets, wanted)

if __name__ == "__main__":
    # compare_w6.py RESULTS.json PLOT.png: the plot alone, for a Python of its own.
    draw(sys.argv[1], sys.argv[2])
