#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Processor time of the web page while a program waits, in headless Chromium as the browser
test runs it (software compositing): the renderer processes and the GPU process (which
composites the frames), in percent of one core, at every menu and in the clock-paced views.

  bench/web_idle.py [--seconds N] [--page DIR]   (default: build-web/page, 20 s a case)

Needs chromium, chromium-driver and python3-selenium; says "skip:" without them."""
import argparse
import os
import shutil
import sys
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
    ap.add_argument("--only", default="")
    a = ap.parse_args()
    # The browser and the page's server as the browser test starts them.
    sys.path.insert(0, os.path.join(TOP, "tests", "web"))
    try:
        from selenium.webdriver.common.action_chains import ActionChains

        from page_driver import browser, serve
    except ImportError:
        print("skip: python3-selenium is not installed")
        return 0
    if not shutil.which("chromium") or not shutil.which("chromedriver"):
        print("skip: chromium or chromedriver is not installed")
        return 0
    if not os.path.exists(os.path.join(a.page, "index.html")):
        print("web_idle: no page in %s (./build.sh web builds it)" % a.page, file=sys.stderr)
        return 1
    server, base = serve(a.page)
    driver = browser()
    print("%-28s %9s %9s %9s %6s" % ("case", "renderer", "GPU", "sum", "aim"))
    try:
        root = driver.service.process.pid
        for name, query, keys, aim in CASES:
            if a.only and a.only not in name:
                continue
            driver.get(base + query)
            end = time.time() + 20
            while time.time() < end and not driver.execute_script(
                    "return window.Module && Module.brk && Module.brk.firstPicture"):
                time.sleep(0.05)
            time.sleep(1.0)
            if keys:
                ActionChains(driver).send_keys(keys).perform()
            time.sleep(3.0)
            r0, g0 = cpu(root)
            t0 = time.time()
            time.sleep(a.seconds)
            r1, g1 = cpu(root)
            t1 = time.time()
            r, g = 100 * (r1 - r0) / (t1 - t0), 100 * (g1 - g0) / (t1 - t0)
            print("%-28s %8.2f%% %8.2f%% %8.2f%% %5.1f%%" % (name, r, g, r + g, aim), flush=True)
    finally:
        driver.quit()
        server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
