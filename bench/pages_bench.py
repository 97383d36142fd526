#!/usr/bin/env python3
"""The page maker's benchmark, beside its floor (bench/pages_floor.cpp), on the libraries that
bench/make_library.py makes: per kind and on mixed libraries of 2,000, 20,000 and 100,000 files,
first run and re-run, warm and from a cold cache, each figure the median of interleaved rounds with
its spread; --show for one album folder; the peak memory; what the window's count adds to a run;
what the library page and its small covers add to a run, the page's size for 5,000 albums and how
soon chromium loads it. Over a library the floor makes the small covers too, through GDI+ as the
page maker does, since there is no cheaper way to decode a picture on Windows XP.
One "name value [note]" a line.

Cold means the machine's own page cache emptied (`sync; echo 3 > /proc/sys/vm/drop_caches`) before
each timed run: a virtual machine's host may still hold the disk's blocks in its own cache.

Usage: pages_bench.py BUILD_DIR
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)

ROUNDS = 9  # the kinds and the mixed library of 2,000 files
LARGE_ROUNDS = {20000: 3, 100000: 1}
GOALS = {"first": 1.2, "rerun": 1.1, "linear": 1.2, "memory_mb": 64, "threads": 0.8}
# The share: each request waits this long (microseconds), and the client keeps names and attributes
# for a second, as a share's client does; after the library changes beside the share, the next run
# waits that long, untimed.
SHARE_WAIT_US = 1000
# A timer's Wine programs without GDI+, so without small covers.
NO_GDIPLUS = {"TESSALINE_WINEDLLOVERRIDES": "gdiplus=d"}
SHARE_CACHE_SECONDS = 1.2


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Timer:
    """bench/pages_bench.cpp under Wine, one request a line."""

    def __init__(self, build, cores=None, environment=None):
        pinned = ["taskset", "-c", cores] if cores else []
        self.process = subprocess.Popen(pinned + ["sh", os.path.join(TOP, "scripts", "wine-run"),
                                         os.path.join(build, "bin", "pages_bench.exe")],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                        env=dict(os.environ, **(environment or {})))

    def ask_line(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().rstrip("\r\n")

    def ask(self, line):
        return self.ask_line(line).split()

    def run(self, command, verb="run"):
        seconds, megabytes, status = self.ask(verb + " " + command)
        if status != "0":
            sys.exit("failed with status %s: %s" % (status, command))
        return float(seconds), float(megabytes)

    def together(self, one, other):
        return float(self.ask("together %s|%s" % (one, other))[0])


def can_drop_caches():
    try:
        with open("/proc/sys/vm/drop_caches", "w") as caches:
            caches.write("1")
        return True
    except OSError:
        return False


def drop_caches():
    subprocess.run(["sync"], check=True)
    with open("/proc/sys/vm/drop_caches", "w") as caches:
        caches.write("3")


def spread(values):
    return "median of %d, %.3f-%.3f" % (len(values), min(values), max(values))


class Bench:
    def __init__(self, build):
        self.build = build
        self.timer = Timer(build)
        self.without_gdiplus = Timer(build, environment=NO_GDIPLUS)
        self.threads_peak = 0.0  # of the runs on the default threads
        bin_dir = os.path.join(build, "bin")
        self.pages = '"%s"' % windows_path(os.path.join(bin_dir, "tessaline-pages.exe"))
        self.floor = '"%s"' % windows_path(os.path.join(bin_dir, "pages_floor.exe"))
        self.count = '"%s"' % windows_path(os.path.join(bin_dir, "pages_count.exe"))

    def page_bytes(self, library):
        """The mean size of the pages that the page maker writes there, which the floor writes."""
        sizes = []
        for folder, _, files in os.walk(library):
            if "index.html" in files:
                sizes.append(os.path.getsize(os.path.join(folder, "index.html")))
        return int(statistics.mean(sizes)) if sizes else 4000

    def private_folder(self):
        """The user's own temp folder, where shown pages go: as Windows names it, and its Linux path."""
        windows = self.timer.ask_line("private")
        drive, rest = windows.split(":", 1)
        return windows, os.path.join(TOP, "build", "wineprefix", "drive_" + drive.lower(), rest.replace("\\", "/").strip("/"))

    def measure_show(self, folder, rounds):
        """Per round, the seconds of the page maker's --show for one album folder and of the floor's
        doing the same for it alone, each page made anew where shown pages go."""
        windows, linux = self.private_folder()
        quoted = '"%s"' % windows_path(folder)
        page, floor_page = "tessaline-shown-bench.html", "floor-shown.html"
        times = {"show": [], "show_floor": []}

        def clear():
            for name in os.listdir(linux):
                if name.startswith(("tessaline-shown-bench", "floor-shown")):
                    os.remove(os.path.join(linux, name))

        size = 4000
        clear()
        self.timer.run('%s --show %s "%s%s"' % (self.pages, quoted, windows, page))
        if os.path.exists(os.path.join(linux, page)):
            size = os.path.getsize(os.path.join(linux, page))
        for round_number in range(rounds):
            runs = [("show", '%s --show %s "%s%s"' % (self.pages, quoted, windows, page)),
                    ("show_floor", '%s show %d %s "%s%s"' % (self.floor, size, quoted, windows, floor_page))]
            for name, command in runs if round_number % 2 == 0 else reversed(runs):
                clear()
                times[name].append(self.timer.run(command)[0])
        clear()
        return times

    def measure_threads(self, library, served, rounds, cold, two_cores):
        """Per round, the seconds of first runs over `served` (the library itself, or a share of it)
        by the floor, the page maker on one thread and on its default threads, and on two threads
        with two cores where `two_cores` is a timer pinned to them; each run's pages removed from
        `library` itself before the next. GDI+ is taken away from them all: the small covers are
        made on one thread at a run's end, and what is measured here is the reading on several."""
        timer = self.without_gdiplus
        quoted = '"%s"' % windows_path(served)
        local = '"%s"' % windows_path(library)
        timer.run("%s %s" % (self.pages, local))
        size = self.page_bytes(library)
        library_page = os.path.join(library, "tessaline-library.html")
        library_bytes = " %d" % os.path.getsize(library_page) if os.path.exists(library_page) else ""
        timer.run("%s --remove %s" % (self.pages, local))
        runs = [("floor", timer, "%s first %d %s%s" % (self.floor, size, quoted, library_bytes)),
                ("one", timer, "%s --threads 1 %s" % (self.pages, quoted)),
                ("default", timer, "%s %s" % (self.pages, quoted))]
        if two_cores is not None:
            runs.append(("two_cores", two_cores, "%s --threads 2 %s" % (self.pages, quoted)))
        times = {name: [] for name, _, _ in runs}
        for round_number in range(rounds):
            for name, timer, command in runs if round_number % 2 == 0 else reversed(runs):
                if cold:
                    drop_caches()
                seconds, megabytes = timer.run(command)
                times[name].append(seconds)
                if name == "default":
                    self.threads_peak = max(self.threads_peak, megabytes)
                if name == "floor":
                    timer.run("%s clean 0 %s" % (self.floor, local))
                else:
                    timer.run("%s --remove %s" % (self.pages, local))
                if served != library:
                    time.sleep(SHARE_CACHE_SECONDS)  # the share's client forgets what it knew
        return times

    def measure(self, library, rounds, cold, rerun=True):
        """Per round, the seconds of the page maker's and the floor's first runs and re-runs, in an
        order that alternates from round to round; the peak memory of the page maker's runs."""
        quoted = '"%s"' % windows_path(library)
        self.timer.run("%s %s" % (self.pages, quoted))
        size = self.page_bytes(library)
        # Over a library, the floor makes its small covers and writes a library page of that size too.
        library_page = os.path.join(library, "tessaline-library.html")
        library_bytes = " %d" % os.path.getsize(library_page) if os.path.exists(library_page) else ""
        self.timer.run("%s --remove %s" % (self.pages, quoted))
        times = {"first": [], "first_floor": [], "rerun": [], "rerun_floor": []}
        peak = 0.0

        def timed(name, command):
            nonlocal peak
            if cold:
                drop_caches()
            seconds, megabytes = self.timer.run(command)
            times[name].append(seconds)
            if not name.endswith("floor"):
                peak = max(peak, megabytes)

        def floor_first():
            timed("first_floor", "%s first %d %s%s" % (self.floor, size, quoted, library_bytes))
            self.timer.run("%s clean 0 %s" % (self.floor, quoted))

        def pages_runs():
            timed("first", "%s --threads 1 %s" % (self.pages, quoted))
            if rerun:
                timed("rerun", "%s --threads 1 %s" % (self.pages, quoted))
                timed("rerun_floor", "%s rerun 0 %s" % (self.floor, quoted))
            self.timer.run("%s --remove %s" % (self.pages, quoted))

        for round_number in range(rounds):
            for step in (floor_first, pages_runs) if round_number % 2 == 0 else (pages_runs, floor_first):
                step()
        return times, peak


def quoted_path(path):
    return '"%s"' % windows_path(path)


def measure_library_page(bench, library, rounds):
    """Per round, the seconds of the page maker's first runs and re-runs over LIBRARY as a library
    (its library page and small covers made at the end) and as a part of one (moved below a folder
    that holds a library page of ours, so that none is made): what the library page costs is the
    difference. Also the first runs without GDI+, which make no small covers."""
    parent = os.path.join(os.path.dirname(library), "part-of-a-library")
    shutil.rmtree(parent, ignore_errors=True)
    # Two small album folders make the parent a library, whose page the page maker writes once.
    track = next(os.path.join(folder, name) for folder, _, names in os.walk(library) for name in sorted(names)
                 if name.endswith(".mp3"))
    for name in ("A", "B"):
        os.makedirs(os.path.join(parent, name))
        shutil.copyfile(track, os.path.join(parent, name, "1.mp3"))
    bench.timer.run("%s %s" % (bench.pages, quoted_path(parent)))
    inside = os.path.join(parent, os.path.basename(library))
    no_gdiplus = bench.without_gdiplus
    times = {"first": [], "rerun": [], "first_part": [], "rerun_part": [], "first_no_gdiplus": []}

    def runs(where, label, timer=bench.timer):
        quoted = quoted_path(where)
        times["first" + label].append(timer.run("%s --threads 1 %s" % (bench.pages, quoted))[0])
        if label != "_no_gdiplus":
            times["rerun" + label].append(timer.run("%s --threads 1 %s" % (bench.pages, quoted))[0])
        timer.run("%s --remove %s" % (bench.pages, quoted))

    def as_part():
        os.rename(library, inside)
        try:
            runs(inside, "_part")
        finally:
            os.rename(inside, library)

    try:
        for round_number in range(rounds):
            steps = [lambda: runs(library, ""), as_part, lambda: runs(library, "_no_gdiplus", no_gdiplus)]
            for step in steps if round_number % 2 == 0 else reversed(steps):
                step()
    finally:
        shutil.rmtree(parent, ignore_errors=True)
    return {name: statistics.median(values) for name, values in times.items()}


def report_library_page(label, library, medians):
    for run in ("first", "rerun"):
        cost = medians[run] - medians[run + "_part"]
        report("%s_library_page_%s_s" % (label, run), cost, "of %.3f s with it" % medians[run])
        report("%s_library_page_%s_pct" % (label, run), 100 * cost / medians[run + "_part"],
               "of the run over it as a part of a library")
    covers = medians["first"] - medians["first_no_gdiplus"]
    report("%s_small_covers_first_s" % label, covers, "GDI+ taken away: %.3f s" % medians["first_no_gdiplus"])


def measure_chromium_load(page, width, rounds):
    """The milliseconds from navigation to the load event of PAGE in a frame WIDTH pixels wide, in
    Debian's headless chromium, each round in a new profile; None where chromium is missing.
    Headless, chromium loads every image at once, for its pictures of a page: here it defers an
    image marked to load lazily, as chromium on a desktop does."""
    if shutil.which("chromium") is None:
        return None
    loads = []
    for _ in range(rounds):
        with tempfile.TemporaryDirectory() as work:
            wrapper = os.path.join(work, "load.html")
            with open(wrapper, "w") as file:
                file.write('<!DOCTYPE html><html><body><pre id="out"></pre><iframe src="file://%s" width="%d" '
                           'height="600" onload="var t = this.contentWindow.performance.timing;'
                           ' document.getElementById(\'out\').textContent = t.loadEventStart - t.navigationStart;">'
                           '</iframe></body></html>' % (page, width))
            command = ["chromium", "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                       "--user-data-dir=" + os.path.join(work, "profile"), "--allow-file-access-from-files",
                       "--blink-settings=lazyLoadEnabled=true",
                       "--virtual-time-budget=30000", "--dump-dom", "file://" + wrapper]
            if os.geteuid() == 0:
                command.append("--no-sandbox")
            dump = subprocess.run(command, capture_output=True, text=True, timeout=300).stdout
            start = dump.find('<pre id="out">') + len('<pre id="out">')
            value = dump[start:dump.find("</pre>", start)]
            if value.strip().isdigit():
                loads.append(int(value))
    return statistics.median(loads) if loads else None


class Share:
    """bench/slow_share.c: `library` served through FUSE with a wait on every request."""

    def __init__(self, build, library):
        self.library, self.mounted, self.problem = library, False, ""
        self.served = os.path.join(build, "bench", "share")
        program = os.path.join(build, "bench", "slow_share")
        source = os.path.join(HERE, "slow_share.c")
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "fuse3"], capture_output=True, text=True)
        if flags.returncode != 0 or not os.path.exists("/dev/fuse"):
            self.problem = "no FUSE here (fuse3, libfuse3-dev, /dev/fuse)"
            return
        subprocess.run(["clang-14", "-O2", source, "-o", program] + flags.stdout.split(), check=True)
        subprocess.run(["fusermount3", "-u", "-q", self.served], stderr=subprocess.DEVNULL)
        os.makedirs(self.served, exist_ok=True)
        self.server = subprocess.Popen([program, library, self.served, str(SHARE_WAIT_US)],
                                       stderr=subprocess.DEVNULL)
        for _ in range(50):
            if os.path.ismount(self.served):
                self.mounted = True
                return
            time.sleep(0.1)
        self.problem = "the share did not come up"
        self.server.kill()

    def unmount(self):
        subprocess.run(["fusermount3", "-u", self.served], check=False)
        self.server.wait()


def report_threads(label, times):
    floor = statistics.median(times["floor"])
    for name in [name for name in times if name != "floor"]:
        values = [a / b for a, b in zip(times[name], times["floor"])]
        note = spread(values) + (", goal below %.1f" % GOALS["threads"] if name == "default" else "")
        report("%s_%s_over_one_thread_floor" % (label, name), statistics.median(values), note)
    report("%s_floor_s" % label, floor, "%d processors" % os.cpu_count())


def files_in(library):
    return sum(1 for _, _, files in os.walk(library) for name in files
               if not name.endswith((".jpg", ".png", ".cue", ".html")))


def report(name, value, note=""):
    print(("%s %.3f %s" % (name, value, note)).rstrip(), flush=True)


def ratios(times, kind):
    return [a / b for a, b in zip(times[kind], times[kind + "_floor"])]


def main():
    build = sys.argv[1]
    libraries = os.path.join(build, "bench", "libraries")
    subprocess.run([sys.executable, os.path.join(HERE, "make_library.py"), os.path.join(build, "bench", "sources"),
                    libraries], check=True, stdout=subprocess.DEVNULL)
    bench = Bench(build)
    cold_possible = can_drop_caches()
    print("goals first_run_ratio<=%.1f rerun_ratio<=%.1f linear<=%.1f peak_memory_mb<%d" % (
        GOALS["first"], GOALS["rerun"], GOALS["linear"], GOALS["memory_mb"]), flush=True)
    peaks = {}
    worst = {"first": 0.0, "rerun": 0.0}

    with open(os.path.join(libraries, "kinds.txt")) as listed:
        kinds = listed.read().split()
    for kind in kinds:
        library = os.path.join(libraries, "kind-" + kind)
        times, peaks[kind] = bench.measure(library, ROUNDS, cold=False)
        for run in ("first", "rerun"):
            values = ratios(times, run)
            worst[run] = max(worst[run], statistics.median(values))
            report("kind_%s_%s_ratio" % (kind, run), statistics.median(values), spread(values))
    report("worst_kind_first_ratio", worst["first"], "goal %.1f" % GOALS["first"])
    report("worst_kind_rerun_ratio", worst["rerun"], "goal %.1f" % GOALS["rerun"])

    per_file = {}
    for files in (2000, 20000, 100000):
        library = os.path.join(libraries, "mixed-%d" % files)
        count = files_in(library)
        rounds = LARGE_ROUNDS.get(files, ROUNDS)
        for cold in (False, True) if files == 2000 and cold_possible else (False,):
            times, peaks["mixed-%d" % files] = bench.measure(library, rounds, cold, rerun=files < 100000)
            label = "mixed_%d_%s" % (files, "cold" if cold else "warm")
            for run in ("first", "rerun") if files < 100000 else ("first",):
                values = ratios(times, run)
                report("%s_%s_ratio" % (label, run), statistics.median(values), spread(values))
            first_ms = 1000 * statistics.median(times["first"]) / count
            report("%s_first_ms_per_file" % label, first_ms, "%d files" % count)
            report("%s_floor_first_ms_per_file" % label, 1000 * statistics.median(times["first_floor"]) / count)
            if not cold:
                per_file[files] = first_ms
    report("linear_100000_over_2000", per_file[100000] / per_file[2000], "goal %.1f" % GOALS["linear"])

    # The library page: what it and its small covers add to a first run and a re-run, over the mixed
    # library of 2,000 files and over a library of 5,000 albums, each with a cover; that page's size,
    # and how soon chromium has loaded it at the mini-browser's width.
    report_library_page("mixed_2000", os.path.join(libraries, "mixed-2000"),
                        measure_library_page(bench, os.path.join(libraries, "mixed-2000"), 5))
    albums = os.path.join(libraries, "albums-5000")
    report_library_page("albums_5000", albums, measure_library_page(bench, albums, 1))
    bench.timer.run("%s %s" % (bench.pages, quoted_path(albums)))
    page = os.path.join(albums, "tessaline-library.html")
    with open(page, encoding="utf-8") as file:
        text = file.read()
    small = os.path.join(albums, "tessaline-thumbnails")
    sizes = [os.path.getsize(os.path.join(small, name)) for name in os.listdir(small)]
    report("albums_5000_library_page_kb", os.path.getsize(page) / 1024,
           "%d entries, %d small covers of %.1f KB on average, %d tables" % (
               text.count("<li>") + text.count("<li "), len(sizes), statistics.mean(sizes) / 1024 if sizes else 0, text.count("<table")))
    load = measure_chromium_load(page, 300, 5)
    if load is None:
        print("albums_5000_library_page_load not measured: chromium is missing or told no time", flush=True)
    else:
        report("albums_5000_library_page_load_ms", load, "chromium at 300 px, to its load event; goal below 1000")
    bench.timer.run("%s --remove %s" % (bench.pages, quoted_path(albums)))

    # Several files at once: first runs beside the floor, which reads on one thread, from a cold
    # cache and on a share whose every request waits a round trip.
    threads_library = os.path.join(libraries, "mixed-2000")
    times = bench.measure_threads(threads_library, threads_library, ROUNDS, cold=False, two_cores=None)
    report_threads("threads_mixed_2000_warm", times)
    if cold_possible:
        times = bench.measure_threads(threads_library, threads_library, ROUNDS, cold=True, two_cores=None)
        report_threads("threads_mixed_2000_cold", times)
    share = Share(build, os.path.join(libraries, "mixed-500"))
    if share.mounted:
        two_cores = Timer(build, "0,1", environment=NO_GDIPLUS)
        try:
            times = bench.measure_threads(share.library, share.served, ROUNDS, cold=False, two_cores=two_cores)
        finally:
            share.unmount()
        report_threads("threads_share_mixed_500", times)
    else:
        print("share not measured: %s" % share.problem, flush=True)

    peaks["threads"] = bench.threads_peak

    # --show for one album folder, as the plug-in asks for a page.
    for kind in ("mp3-cbr-id3v1", "flac-covered", "aac-moov-last-covered", "cover-jpg"):
        folder = os.path.join(libraries, "kind-" + kind, "Artist 003", "Album 000003")
        times = bench.measure_show(folder, ROUNDS)
        values = [a / b for a, b in zip(times["show"], times["show_floor"])]
        report("show_%s_ratio" % kind, statistics.median(values), spread(values) + ", goal 1.1")
        report("show_%s_ms" % kind, 1000 * statistics.median(times["show"]))

    # Peaks sampled every 2 ms: a run over a folder of three files is short.
    for name in ("singles", "large-pictures"):
        quoted = '"%s"' % windows_path(os.path.join(libraries, name))
        peaks[name] = bench.timer.run("%s %s" % (bench.pages, quoted), "memory")[1]
        bench.timer.run("%s --remove %s" % (bench.pages, quoted))
    for name, megabytes in peaks.items():
        report("peak_memory_%s_mb" % name.replace("-", "_"), megabytes)
    report("peak_memory_mb", max(peaks.values()), "goal below %d" % GOALS["memory_mb"])

    # What the window's count adds to a first run and to a re-run, where both start together.
    library = '"%s"' % windows_path(os.path.join(libraries, "mixed-2000"))
    alone, together, rerun_alone, rerun_together = [], [], [], []
    for _ in range(5):
        alone.append(bench.timer.run("%s %s" % (bench.pages, library))[0])
        rerun_alone.append(bench.timer.run("%s %s" % (bench.pages, library))[0])
        bench.timer.run("%s --remove %s" % (bench.pages, library))
        together.append(bench.timer.together("%s %s" % (bench.pages, library), "%s %s" % (bench.count, library)))
        rerun_together.append(bench.timer.together("%s %s" % (bench.pages, library), "%s %s" % (bench.count, library)))
        bench.timer.run("%s --remove %s" % (bench.pages, library))
    report("count_adds_to_first_run_pct", 100 * (statistics.median(together) / statistics.median(alone) - 1))
    report("count_adds_to_rerun_pct", 100 * (statistics.median(rerun_together) / statistics.median(rerun_alone) - 1))
    if not cold_possible:
        print("cold not measured: this machine's cache cannot be emptied here", flush=True)


if __name__ == "__main__":
    main()
