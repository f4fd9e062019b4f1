#!/usr/bin/python3
"""The page in headless Chromium: the pendulum from a URL with a tail, keys typed into the
page, the launcher's choice starting a program, and event-file replays whose canvas equals
the headless host's snapshots index for index. Prints the page's figures: load time to the
first picture, compressed weight, renderer processor time while a menu waits, key latency.

  web_test.py PAGE_DIR NATIVE_PROGRAMS_DIR
Exit 0 when every check passes, 1 otherwise."""
import base64
import glob
import gzip
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib
from functools import partial
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains

HERE = os.path.dirname(os.path.abspath(__file__))
failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what, flush=True)
    if not ok:
        failures.append(what)


def read_png(path):
    """An 8-bit indexed PNG as (width, height, indices, palette of (r, g, b))."""
    data = open(path, "rb").read()
    pos, idat, palette = 8, b"", []
    width = height = 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 3, "not an 8-bit indexed PNG"
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    out, prev = bytearray(), bytearray(width)
    for y in range(height):
        f, line = raw[y * (width + 1)], bytearray(raw[y * (width + 1) + 1:(y + 1) * (width + 1)])
        for x in range(width):
            a = line[x - 1] if x else 0
            b, c = prev[x], prev[x - 1] if x else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += line
        prev = line
    return width, height, bytes(out), palette


class QuietHandler(SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    server = ThreadingHTTPServer(("127.0.0.1", 0), partial(QuietHandler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/" % server.server_address[1]


def browser():
    o = webdriver.ChromeOptions()
    for a in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--window-size=1400,1100", "--user-data-dir=" + tempfile.mkdtemp(prefix="brk-chrome-")]:
        o.add_argument(a)
    if os.getuid() == 0:
        o.add_argument("--no-sandbox")
    o.binary_location = shutil.which("chromium")
    o.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=o)


def wait_for(driver, script, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        v = driver.execute_script(script)
        if v:
            return v
        time.sleep(0.05)
    return None


def canvas_region(driver, x, y, w, h):
    return driver.execute_script(
        "var c=document.getElementById('screen');"
        "return Array.from(c.getContext('2d').getImageData(%d,%d,%d,%d).data).join(',');"
        % (x, y, w, h))


def replay(driver, base, native, program, events, name, machine=""):
    """The page's replay of `events` against the headless host's snapshot `name`."""
    ref = tempfile.mkdtemp(prefix="brk-ref-")
    args = [os.path.join(native, program), "--display", "headless", "--events",
            os.path.join(HERE, events), "--snapshots", ref, "--until", "30"]
    if machine:
        args[1:1] = ["--machine", machine]
    subprocess.run(args, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    w, h, indices, palette = read_png(os.path.join(ref, name + ".png"))
    url = base + "?program=%s&events=%s&time=09:00:00&date=01-04-1993" % (program, events)
    if machine:
        url += "&machine=" + machine
    driver.get(url)
    if not wait_for(driver, "return Module.brk && Module.brk.replayDone", 60):
        check(False, "%s: the replay of %s finishes" % (program, events))
        return
    shot = driver.execute_script("return Module.brk.snapshotBase64(arguments[0])", name)
    if not shot:
        check(False, "%s: the page kept snapshot %s" % (program, name))
        return
    rgba = base64.b64decode(shot["rgba"])
    if (shot["width"], shot["height"]) != (w, h):
        check(False, "%s %s: canvas %dx%d, headless %dx%d" % (program, name, shot["width"],
                                                             shot["height"], w, h))
        return
    # Each canvas pixel back to its colour number; a colour that several numbers share
    # compares as that colour.
    by_colour = {}
    for i, c in enumerate(palette):
        by_colour.setdefault(c, set()).add(i)
    wrong = 0
    first = None
    for i in range(w * h):
        c = tuple(rgba[4 * i:4 * i + 3])
        if indices[i] not in by_colour.get(c, ()):
            wrong += 1
            first = first or (i % w, i // w, c, palette[indices[i]])
    check(wrong == 0, "%s %s (%dx%d): canvas equals the headless snapshot index for index%s"
          % (program, name, w, h, "" if not wrong else ": %d pixels differ, first %s" %
             (wrong, first)))
    shutil.rmtree(ref, ignore_errors=True)


def renderer_cpu_seconds():
    total = 0.0
    tick = os.sysconf("SC_CLK_TCK")
    for d in glob.glob("/proc/[0-9]*"):
        try:
            cmd = open(d + "/cmdline", "rb").read()
            if b"--type=renderer" not in cmd or b"brk-chrome-" not in cmd and b"chrom" not in cmd:
                continue
            fields = open(d + "/stat").read().rsplit(")", 1)[1].split()
            total += (int(fields[11]) + int(fields[12])) / tick
        except OSError:
            continue
    return total


def main():
    page, native = sys.argv[1], sys.argv[2]
    site = tempfile.mkdtemp(prefix="brk-site-")
    for f in os.listdir(page):
        shutil.copy(os.path.join(page, f), site)
    for f in glob.glob(os.path.join(HERE, "*.events")):
        shutil.copy(f, site)
    server, base = serve(site)
    driver = browser()
    try:
        # The pendulum from a URL with a command tail: the script's A starts the demonstration.
        t0 = time.time()
        driver.get(base + "?program=zantrell&tail=A")
        size = wait_for(driver, "var c=document.getElementById('screen');"
                        "return Module.brk && Module.brk.firstPicture && c.width==640 && "
                        "c.height==480 && [c.width,c.height]", 20)
        check(bool(size), "?program=zantrell&tail=A shows the pendulum's 640x480 screen")
        time.sleep(1.5)
        title = (100, 55, 240, 30)  # the plot's title
        before = canvas_region(driver, *title)
        ActionChains(driver).send_keys("V").perform()
        time.sleep(1.0)
        after = canvas_region(driver, *title)
        check(before != after, "V typed into the page changes the pendulum's view")

        # The menu waits: the renderer's processor time, and the key -> picture latency.
        driver.get(base + "?program=zantrell")
        first = wait_for(driver, "return Module.brk && Module.brk.firstPicture", 20)
        nav = driver.execute_script("return performance.timing.navigationStart")
        check(bool(first), "zantrell's menu appears")
        time.sleep(2.0)
        c0, w0 = renderer_cpu_seconds(), time.time()
        time.sleep(5.0)
        c1, w1 = renderer_cpu_seconds(), time.time()
        cpu = 100.0 * (c1 - c0) / (w1 - w0)
        driver.execute_script("Module.brk.latencies.length = 0")
        for k in range(10):
            ActionChains(driver).send_keys("\ue015" if k % 2 == 0 else "\ue013").perform()
            time.sleep(0.3)
        drawn = driver.execute_script("return Module.brk.latencies.length")
        check(drawn >= 8, "zantrell's menu follows the arrow keys (%d of 10 drawn)" % drawn)

        # The launcher's menu waits too (no text cursor).
        driver.get(base + "?program=launcher")
        wait_for(driver, "return Module.brk && Module.brk.firstPicture", 20)
        time.sleep(0.8)
        ActionChains(driver).send_keys("\ue007").perform()
        time.sleep(2.0)
        c0, w0 = renderer_cpu_seconds(), time.time()
        time.sleep(5.0)
        c1, w1 = renderer_cpu_seconds(), time.time()
        launcher_cpu = 100.0 * (c1 - c0) / (w1 - w0)
        driver.execute_script("Module.brk.latencies.length = 0")
        for k in range(10):
            ActionChains(driver).send_keys("\ue015" if k % 2 == 0 else "\ue013").perform()
            time.sleep(0.3)
        lat = driver.execute_script("return Module.brk.latencies.slice()")
        check(len(lat) >= 8, "the launcher's menu follows the arrow keys (%d of 10 drawn)" % len(lat))

        # The program's files outlive the page: a recording made by zantrell is there after a
        # reload, in the browser's storage.
        driver.get(base + "?program=zantrell&tail={VISITS}A")
        wait_for(driver, "return Module.brk && Module.brk.firstPicture", 20)
        time.sleep(2.0)
        ActionChains(driver).send_keys("x").perform()
        time.sleep(1.0)
        ActionChains(driver).send_keys("\ue00c").perform()
        wait_for(driver, "return Module.brk.lastEnded", 10)
        driver.get(base + "?program=launcher")
        wait_for(driver, "return Module.brk && Module.brk.firstPicture", 20)
        names = driver.execute_script("return Module.brk.files().map(function (f) { return f.name; })")
        check("VISITS.DAT" in names and "BRKDRVR.MNU" in names,
              "the recording VISITS.DAT is kept across a reload (files: %s)" % ", ".join(names))

        # Load time to the first picture, over several fresh loads.
        loads = []
        for _ in range(3):
            driver.get(base + "?program=launcher")
            f = wait_for(driver, "return Module.brk && Module.brk.firstPicture", 20)
            if f:
                loads.append(f)

        # The package: the launcher's menu choice starts the chosen program.
        driver.get(base + "?")
        wait_for(driver, "return Module.brk && Module.brk.current == 'launcher' && "
                 "Module.brk.firstPicture", 20)
        time.sleep(0.8)
        ActionChains(driver).send_keys("\ue007").perform()  # Enter: from the start screen
        time.sleep(0.8)
        ActionChains(driver).send_keys("c").perform()  # entry 3: the reaction-time program
        started = wait_for(driver, "return Module.brk.current == 'fenwire'", 10)
        check(bool(started), "the launcher's entry C starts fenwire")
        time.sleep(1.0)
        ActionChains(driver).send_keys("a").perform()
        shown = wait_for(driver, "var c=document.getElementById('screen');"
                         "return c.width==320 && c.height==200", 10)
        check(bool(shown), "fenwire started from the launcher shows its 320x200 screen")

        # Replays on the virtual clock against the headless host's snapshots.
        replay(driver, base, native, "zantrell", "menu.events", "menu")
        replay(driver, base, native, "zantrell", "phase.events", "phase", "adapter=vga")
        replay(driver, base, native, "fenwire", "fenwire.events", "reaction")

        errors = [l for l in driver.get_log("browser") if l.get("level") == "SEVERE"]
        check(not errors, "no errors in the page's console" +
              ("" if not errors else ": " + errors[0]["message"][:200]))
    finally:
        driver.quit()
        server.shutdown()

    weight = 0
    for f in os.listdir(page):
        weight += len(gzip.compress(open(os.path.join(page, f), "rb").read(), 9))
    print("figures:")
    if loads:
        print("  load time to the first picture: %.0f ms (best of %d: %s ms; aim 500)" %
              (min(loads), len(loads), ", ".join("%.0f" % l for l in loads)))
    print("  weight of the page, all four programs, gzip -9: %.0f kB (aim 500)" % (weight / 1000))
    print("  renderer processor time while a menu waits (aim 1%%): zantrell's menu, its text "
          "cursor blinking: %.2f%% of a core; the launcher's menu: %.2f%%" % (cpu, launcher_cpu))
    if lat:
        lat.sort()
        print("  key -> changed canvas, the launcher's menu: median %.1f ms, worst %.1f ms (aim 16.7, one frame)" %
              (lat[len(lat) // 2], lat[-1]))
    shutil.rmtree(site, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
