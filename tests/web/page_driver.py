#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""How the browser test and the web benchmark drive the page in headless Chromium: the
checks and their failures, a server for the page, the browser, waits, the canvas read back,
event-file replays against the headless host, the renderer's processor time, taps and the
page's stored files."""
import base64
import glob
import os
import shutil
import struct
import subprocess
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
              "--autoplay-policy=user-gesture-required", "--window-size=1400,1100", "--user-data-dir=" + tempfile.mkdtemp(prefix="brk-chrome-")]:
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


def descendants(root):
    """The process ids under `root` (the browser that chromedriver started)."""
    children = {}
    for d in glob.glob("/proc/[0-9]*"):
        try:
            ppid = int(open(d + "/stat").read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(ppid, []).append(int(d[6:]))
    out, todo = [], [root]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo += children.get(pid, [])
    return out


def renderer_cpu_seconds(root):
    """Processor time of the renderer processes of the browser under `root`."""
    total = 0.0
    tick = os.sysconf("SC_CLK_TCK")
    for pid in descendants(root):
        try:
            if b"--type=renderer" not in open("/proc/%d/cmdline" % pid, "rb").read():
                continue
            fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
            total += (int(fields[11]) + int(fields[12])) / tick
        except OSError:
            continue
    return total


def waiting_cpu(driver, seconds=5.0):
    """Renderer processor time in % of a core while the page waits for `seconds`."""
    root = driver.service.process.pid
    c0, w0 = renderer_cpu_seconds(root), time.time()
    time.sleep(seconds)
    c1, w1 = renderer_cpu_seconds(root), time.time()
    return 100.0 * (c1 - c0) / (w1 - w0)


def tap(driver, x, y):
    """A finger's tap on the canvas at picture pixel (x, y), as the touch screen sends it."""
    r = driver.execute_script(
        "var c=document.getElementById('screen'),r=c.getBoundingClientRect();"
        "return [r.left + (arguments[0] + 0.5) * r.width / c.width,"
        "        r.top + (arguments[1] + 0.5) * r.height / c.height];", x, y)
    for kind, points in (("touchStart", [{"x": r[0], "y": r[1]}]), ("touchEnd", [])):
        driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})
        time.sleep(0.1)


def menu_row(native, program, events, text):
    """The row (1-based) of the headless host's screen that starts with `text`."""
    ref = tempfile.mkdtemp(prefix="brk-ref-")
    subprocess.run([os.path.join(native, program), "--display", "headless", "--events",
                    os.path.join(HERE, events), "--snapshots", ref, "--until", "30"],
                   check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   cwd=os.path.join(HERE, "..", "..", "package"))
    lines = open(os.path.join(ref, "menu.txt"), encoding="utf-8").read().split("\n")
    shutil.rmtree(ref, ignore_errors=True)
    for row, line in enumerate(lines, 1):
        at = line.find(text)
        if at >= 0:
            return row, at + 1
    return None


def load(driver, url, what="Module.brk.firstPicture", seconds=20):
    driver.get(url)
    return wait_for(driver, "return window.Module && Module.brk && " + what, seconds)


def overlay(driver):
    """The text of the page's message over the picture, when it shows."""
    return driver.execute_script(
        "var o=document.getElementById('overlay');"
        "return o.classList.contains('shown') && o.offsetWidth > 0 ? "
        "document.getElementById('overlaytext').textContent : ''")


def notices(driver):
    return driver.execute_script(
        "return document.getElementById('notices').textContent")


def record(driver, base, name):
    """zantrell records the pendulum into NAME.DAT, then its menu's Esc ends it."""
    load(driver, base + "?program=zantrell&tail={%s}A" % name)
    time.sleep(2.0)
    ActionChains(driver).send_keys("x").perform()
    time.sleep(1.0)
    ActionChains(driver).send_keys("\ue00c").perform()
    return wait_for(driver, "return Module.brk.lastEnded", 10)


def stored_names(driver):
    """The names of the files kept in the page's IndexedDB store."""
    return driver.execute_async_script("""
        var done = arguments[arguments.length - 1];
        var r = indexedDB.open('brakemoor', 1);
        r.onupgradeneeded = function () { r.result.createObjectStore('files'); };
        r.onsuccess = function () {
          var k = r.result.transaction('files').objectStore('files').getAllKeys();
          k.onsuccess = function () { r.result.close(); done(k.result); };
          k.onerror = function () { done(null); };
        };
        r.onerror = function () { done(null); };""") or []
