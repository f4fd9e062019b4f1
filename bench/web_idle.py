#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Processor time of the web page while a program waits, in headless Chromium as the browser
test runs it (software compositing): the renderer processes and the GPU process (which
composites the frames), in percent of one core, at every menu and in the clock-paced views;
the median of the runs, and the range of the sums. Two bare pages beside them (web_floor/)
show what the same browser takes for the least of the page's own work: one cell's cursor
blinking at the PC's rate (every menu has one), and 18.2 small frames a second (the pace of
the pendulum's views).

  bench/web_idle.py [--seconds N] [--settle N] [--runs N] [--only NAME] [--page DIR]
                    (default: build-web/page, 20 s a case after 10 s at rest, one run)

The page is loaded once first (its service worker installs and caches the files), and each
case is measured once it has been at rest for --settle seconds: what a page that has just
opened costs the browser (compiling the module's busy functions again at its top tier) is
not counted.

Needs chromium, chromium-driver and python3-selenium; says "skip:" without them."""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# name, query, keys typed once it runs (selenium key texts), aim in % of a core
CASES = [
    ("zantrell menu", "?program=zantrell", "", 1.0),
    ("mirbolt menu", "?program=mirbolt", "", 1.0),
    ("fenwire menu", "?program=fenwire", "", 1.0),
    ("launcher start screen", "?program=launcher", "", 1.0),
    ("launcher menu", "?program=launcher", "\ue007", 1.0),
    ("zantrell real-space view", "?program=zantrell&tail=A", "", 2.0),
    ("zantrell Poincare movie", "?program=zantrell&tail=AVVVV", "", 2.0),
    ("fenwire reaction test", "?program=fenwire&tail=A", "", 2.0),
    ("bare page: a blinking cursor", "web_floor/blink.html", "", None),
    ("bare page: 18.2 frames a second", "web_floor/frames.html", "", None),
]


def cpu(root):
    """Seconds of processor time of the renderers and of the GPU process under `root`."""
    from page_driver import descendants

    tick = os.sysconf("SC_CLK_TCK")
    renderer = gpu = 0.0
    for pid in descendants(root):
        try:
            cmd = open("/proc/%d/cmdline" % pid, "rb").read()
            fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        t = (int(fields[11]) + int(fields[12])) / tick
        if b"--type=renderer" in cmd:
            renderer += t
        elif b"--type=gpu-process" in cmd:
            gpu += t
    return renderer, gpu


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--page", default=os.path.join(TOP, "build-web", "page"))
    ap.add_argument("--runs", type=int, default=1)
    ap.add_argument("--settle", type=float, default=10)
    ap.add_argument("--only", default="")
    a = ap.parse_args()
    # The browser and the page's server as the browser test starts them.
    sys.path.insert(0, os.path.join(TOP, "tests", "web"))
    try:
        from selenium.webdriver.common.action_chains import ActionChains

        from page_driver import browser, serve, wait_for
    except ImportError:
        print("skip: python3-selenium is not installed")
        return 0
    if not shutil.which("chromium") or not shutil.which("chromedriver"):
        print("skip: chromium or chromedriver is not installed")
        return 0
    if not os.path.exists(os.path.join(a.page, "index.html")):
        print("web_idle: no page in %s (./build.sh web builds it)" % a.page, file=sys.stderr)
        return 1
    # The page and the bare pages served together from a copy.
    site = tempfile.mkdtemp(prefix="brk-bench-")
    for f in os.listdir(a.page):
        shutil.copy(os.path.join(a.page, f), site)
    shutil.copytree(os.path.join(TOP, "bench", "web_floor"), os.path.join(site, "web_floor"))
    server, base = serve(site)
    driver = browser()
    print("%-32s %9s %9s %9s %12s %6s" % ("case", "renderer", "GPU", "sum", "range", "aim"))
    try:
        root = driver.service.process.pid
        driver.get(base + "?program=launcher")
        time.sleep(5)
        for name, query, keys, aim in CASES:
            if a.only and a.only not in name:
                continue
            runs = []
            for _ in range(max(1, a.runs)):
                driver.get(base + query)
                if query.startswith("?"):
                    wait_for(driver, "return window.Module && Module.brk && Module.brk.firstPicture")
                time.sleep(1.0)
                if keys:
                    ActionChains(driver).send_keys(keys).perform()
                time.sleep(max(0.0, a.settle - 1.0))
                r0, g0 = cpu(root)
                t0 = time.time()
                time.sleep(a.seconds)
                r1, g1 = cpu(root)
                t1 = time.time()
                runs.append((100 * (r1 - r0) / (t1 - t0), 100 * (g1 - g0) / (t1 - t0)))
            r = statistics.median(x for x, _ in runs)
            g = statistics.median(y for _, y in runs)
            sums = [x + y for x, y in runs]
            print("%-32s %8.2f%% %8.2f%% %8.2f%% %5.2f-%5.2f %6s" % (
                name, r, g, r + g, min(sums), max(sums), "%.1f%%" % aim if aim else ""),
                flush=True)
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(site, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
