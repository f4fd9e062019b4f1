#!/usr/bin/python3
"""The page in headless Chromium: the pendulum from a URL with a tail, keys typed into the
page, the launcher's choice starting a program, and event-file replays whose canvas equals
the headless host's snapshots index for index; the page in a classroom: blocked and full
storage, two tabs, a redeploy, bad links, phones and tablets by touch (CDP's touch and device
emulation), keyboard-only use, screen readers (the accessibility tree), reduced motion, the
manifest. Prints the page's figures: load time to the first picture, compressed weight,
renderer processor time while a menu waits, key latency.

  web_test.py PAGE_DIR NATIVE_PROGRAMS_DIR
Exit 0 when every check passes, 1 otherwise."""
import base64
import glob
import gzip
import os
import re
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


def storage_faults(driver, base):
    # A store that the browser's policy blocks: the page runs with its files in memory and
    # says so once.
    blocked = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
        IDBFactory.prototype.open = function () {
          throw new DOMException('access to the Indexed Database API is denied in this context.',
                                 'SecurityError');
        };"""})
    ran = load(driver, base + "?program=zantrell&tail={NOSTORE}A", "Module.brk.firstPicture", 15)
    time.sleep(2.0)
    ActionChains(driver).send_keys("x").perform()
    time.sleep(1.0)
    names = driver.execute_script("return Module.brk.files().map(function (f) { return f.name; })")
    said = notices(driver)
    check(bool(ran) and "NOSTORE.DAT" in names and "not kept" in said,
          "with IndexedDB blocked the pendulum runs, records in memory and the page says so "
          "(files: %s; notice: %r)" % (names, said))
    driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                           {"identifier": blocked["identifier"]})

    # A full store: the save that fails is reported, the file stays in memory, and the save
    # is tried again once there is room. (The browser keeps the quota of a store it has open:
    # the page runs from another origin, whose store is new.)
    fresh = base.replace("127.0.0.1", "localhost")
    origin = fresh.rstrip("/")
    driver.execute_cdp_cmd("Storage.overrideQuotaForOrigin", {"origin": origin, "quotaSize": 1})
    load(driver, fresh + "?program=zantrell&tail={FULL}A")
    time.sleep(2.0)
    ActionChains(driver).send_keys("x").perform()
    failed = wait_for(driver, "return /Could not keep .*FULL.DAT/.test("
                      "document.getElementById('notices').textContent)", 10)
    in_memory = driver.execute_script(
        "return Module.brk.files().some(function (f) { return f.name == 'FULL.DAT'; })")
    driver.execute_cdp_cmd("Storage.overrideQuotaForOrigin", {"origin": origin})
    saved = wait_for(driver, "return !Module.brk.saveFailed && "
                     "!/Could not keep/.test(document.getElementById('notices').textContent)", 20)
    check(bool(failed) and in_memory and bool(saved) and "FULL.DAT" in stored_names(driver),
          "a full store: the failed save of FULL.DAT shows on the page (%s), the file stays in "
          "memory (%s) and is saved once there is room (%s)" % (bool(failed), in_memory, bool(saved)))

    # Two tabs: each keeps the other's recording.
    first = driver.current_window_handle
    load(driver, base + "?program=launcher")
    driver.switch_to.new_window("tab")
    second = driver.current_window_handle
    load(driver, base + "?program=launcher")
    driver.switch_to.window(first)
    record(driver, base, "TABONE")
    wait_for(driver, "return Module.brk.saveFiles(), true", 5)
    time.sleep(2.5)
    driver.switch_to.window(second)
    ActionChains(driver).send_keys("\ue00c").perform()  # the launcher's start screen: Esc
    record(driver, base, "TABTWO")
    time.sleep(2.5)
    driver.close()
    driver.switch_to.window(first)
    names = stored_names(driver)
    check("TABONE.DAT" in names and "TABTWO.DAT" in names,
          "two tabs keep each other's recordings (stored: %s)" % names)


def bad_links(driver, base, site):
    with open(os.path.join(site, "bad.events"), "w") as f:
        f.write("1.0 key a\n2.0 jump Up\n")
    cases = [("?program=zantrell&machine=adapter=xyz", "bad value 'xyz' for machine key 'adapter'"),
             ("?program=zantrell&speed=abc", "bad value 'abc' for speed"),
             ("?program=zantrell&time=25:99:00", "bad value '25:99:00' for time"),
             ("?program=zantrell&events=missing.events", "missing.events"),
             ("?program=zantrell&events=bad.events", "bad.events:2")]
    for query, reason in cases:
        driver.get(base + query)
        shown = wait_for(driver, "return window.Module && Module.brk && Module.brk.lastEnded && "
                         "document.getElementById('overlay').classList.contains('shown') && "
                         "document.getElementById('overlaytext').textContent", 15) or ""
        check(reason in shown and "exit code" not in shown,
              "%s shows the program's reason on the page (%r)" % (query, shown))
    ran = load(driver, base + "?program=ZANTRELL", "Module.brk.current == 'zantrell' && "
               "Module.brk.firstPicture && !Module.brk.lastEnded")
    check(bool(ran), "?program=ZANTRELL runs zantrell")


def layout(driver, base):
    """The picture at 4:3 within the stage from the first screen on, on a phone and a desktop."""
    rect = ("var c=document.getElementById('screen'),r=c.getBoundingClientRect(),"
            "s=document.getElementById('stage').getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height, s.width, s.height, c.width, c.height]")
    results = []
    for name, metrics in (("a 390x844 phone", {"width": 390, "height": 844, "deviceScaleFactor": 3,
                                              "mobile": True}),
                          ("a 1920x1080 desktop", {"width": 1920, "height": 1080,
                                                   "deviceScaleFactor": 1, "mobile": False})):
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
        load(driver, base + "?program=zantrell")
        time.sleep(0.5)
        left, top, w, h, sw, sh, cw, ch = driver.execute_script(rect)
        fits = left >= -0.5 and w <= sw + 0.5 and h <= sh + 0.5
        fills = w >= 0.85 * min(sw, sh * 4 / 3)
        check(cw == 640 and ch == 400 and abs(w * 3 - h * 4) <= 4 and fits and fills,
              "on %s zantrell's first (text) screen is laid out at 4:3 filling the stage "
              "(%.0f x %.0f CSS px at %.0f,%.0f in a %.0f x %.0f stage)" % (name, w, h, left, top,
                                                                          sw, sh))
        results.append(driver.execute_script("return Module.brk.scale"))
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    return results


def keyboard_only(driver, base):
    load(driver, base + "?program=zantrell")
    time.sleep(0.5)
    driver.execute_script("document.getElementById('screen').focus()")
    ActionChains(driver).key_down("\ue008").send_keys("\ue004").key_up("\ue008").perform()
    time.sleep(0.2)
    left = driver.execute_script("var a=document.activeElement; return a && a.id !== 'screen' && "
                                 "a.closest('nav') ? a.textContent : ''")
    hint = driver.execute_script("return document.getElementById('hint').textContent")
    check(bool(left) and "Shift+Tab" in hint,
          "Shift+Tab moves the focus from the picture to the page's controls (to %r; the page "
          "says: %r)" % (left, hint))
    driver.execute_script("document.getElementById('download').focus()")
    ActionChains(driver).send_keys("\ue007").perform()  # Enter on Files...
    time.sleep(0.3)
    opened = driver.execute_script("return document.getElementById('files').classList.contains('shown')")
    ActionChains(driver).send_keys("\ue00c").perform()  # Esc closes it
    time.sleep(0.3)
    back = driver.execute_script("return document.activeElement.id")
    check(bool(opened) and back == "screen",
          "the Files panel opens by keyboard and Esc closes it, the focus back on the picture (%s)" % back)


def package_again(driver, base):
    """Esc on the package's start screen never leaves a dead page: the start screen stays; the
    operator's Ctrl+Home then Esc ends the package, and the page offers to start it again."""
    load(driver, base + "?", "Module.brk.current == 'launcher' && Module.brk.firstPicture")
    time.sleep(0.8)
    ActionChains(driver).send_keys("\ue00c").perform()  # Esc on the start screen
    time.sleep(1.0)
    stays = driver.execute_script("return Module.brk.current == 'launcher' && !Module.brk.lastEnded")
    ActionChains(driver).key_down("\ue009").send_keys("\ue011").key_up("\ue009").send_keys(
        "\ue00c").perform()  # Ctrl+Home, Esc
    offered = wait_for(driver, "return document.getElementById('overlay').classList.contains('shown')"
                       " && document.getElementById('again').offsetWidth > 0", 5)
    driver.execute_script("window.brkBefore = 1")
    ActionChains(driver).send_keys("\ue007").perform()  # Enter
    again = wait_for(driver, "return !window.brkBefore && window.Module && Module.brk && "
                     "Module.brk.current == 'launcher' && Module.brk.firstPicture", 15)
    check(stays and bool(offered) and bool(again),
          "Esc on the package's start screen keeps it (%s); after the operator's Ctrl+Home, Esc "
          "the page offers to start it again (%s), and Enter does (%s)" % (stays, bool(offered),
                                                                         bool(again)))


def from_disk(driver, site):
    driver.get("file://" + os.path.join(site, "index.html"))
    said = wait_for(driver, "return document.getElementById('overlaytext').textContent", 5) or ""
    check("must be served" in said and "./build.sh serve" in said,
          "opened from disk the page says it must be served, and how (%r)" % said[:80])


def touch_sound(driver, base):
    """The first tap starts the sound (a touch is a gesture at its end)."""
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    load(driver, base + "?program=launcher")
    time.sleep(0.8)
    tap(driver, 320, 300)
    running = wait_for(driver, "return Module.brk.audio && Module.brk.audio.state == 'running'", 3)
    check(bool(running), "the first tap starts the page's sound (%s)" %
          driver.execute_script("return Module.brk.audio && Module.brk.audio.state"))
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})


def lesson_material(driver):
    """Save picture: the canvas at 4:3 on a whole step of 320 x 240, at least 1280 x 960, as a
    PNG download; Record: a WebM clip of it (the browser's MediaRecorder), until pressed again."""
    downloads = tempfile.mkdtemp(prefix="brk-lesson-")
    driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": downloads})

    def downloaded(name):
        path, end = os.path.join(downloads, name), time.time() + 10
        while time.time() < end and not (os.path.exists(path) and os.path.getsize(path) > 0):
            time.sleep(0.1)
        time.sleep(0.3)
        return open(path, "rb").read() if os.path.exists(path) else b""

    driver.find_element("id", "picture").click()
    shot = downloaded("brakemoor-zantrell-1.png")
    size = struct.unpack(">II", shot[16:24]) if shot[:8] == b"\x89PNG\r\n\x1a\n" else None
    check(size == (1280, 960), "Save picture downloads the 640x480 screen at 4:3 as a 1280x960 "
          "PNG (%s)" % (size,))
    record = driver.find_element("id", "record")
    record.click()
    pressed = record.get_attribute("aria-pressed") == "true" and record.text == "Stop recording"
    time.sleep(2.5)
    record.click()
    clip = downloaded("brakemoor-zantrell-1.webm")
    check(pressed and clip[:4] == b"\x1a\x45\xdf\xa3" and record.text == "Record",
          "Record, pressed again after 2.5 s, downloads a WebM clip (%d bytes)" % len(clip))
    shutil.rmtree(downloads, ignore_errors=True)


def age(folder):
    """Files dated a year back, as a deploy that keeps their times leaves them (browsers then
    treat a response without Cache-Control as fresh for weeks)."""
    then = time.time() - 365 * 86400
    for f in os.listdir(folder):
        os.utime(os.path.join(folder, f), (then, then))


def redeploy(driver, base, site, page):
    """A new build put where the old one was: a reload shows it at once."""
    load(driver, base + "?program=launcher", "navigator.serviceWorker.controller && "
         "Module.brk.firstPicture")
    module = tempfile.mkdtemp(prefix="brk-module-")
    source = os.path.join(HERE, "..", "..", "platform", "host", "web")
    built = os.path.join(os.path.dirname(os.path.abspath(page)), "module")
    shutil.copy(os.path.join(built, "brakemoor.wasm"), module)
    with open(os.path.join(built, "brakemoor.js")) as f, \
            open(os.path.join(module, "brakemoor.js"), "w") as out:
        out.write(f.read() + "\nModule.brkBuild = 'rebuilt';\n")
    subprocess.run(["cmake", "-DMODULE=" + module, "-DSOURCE=" + source, "-DPAGE=" + site,
                    "-DVERSION=0.0.0", "-P", os.path.join(source, "stamp_page.cmake")], check=True,
                   stdout=subprocess.DEVNULL)
    age(site)
    driver.refresh()
    shown = wait_for(driver, "return window.Module && Module.brk && Module.brk.firstPicture && "
                     "Module.brkBuild", 20)
    check(shown == "rebuilt", "after a deploy a reload runs the new build at once (%s)" % shown)
    shutil.rmtree(module, ignore_errors=True)


def screen_text(driver):
    return driver.execute_script("return Module.brk.screen.text").split("\n")


def cell_of(driver, text):
    """(x, y) in picture pixels of the middle of the first cell of `text` on the screen."""
    s = driver.execute_script("return Module.brk.screen")
    for row, line in enumerate(s["text"].split("\n")):
        at = line.find(text)
        if at >= 0:
            cw, ch = s["width"] / s["columns"], s["height"] / s["rows"]
            return int((at + 0.5) * cw), int((row + 0.5) * ch)
    return None


def touch_screen(driver, x, y, kind, points_at=None, hold=0.1):
    r = driver.execute_script(
        "var c=document.getElementById('screen'),r=c.getBoundingClientRect();"
        "return [r.left + (arguments[0] + 0.5) * r.width / c.width,"
        "        r.top + (arguments[1] + 0.5) * r.height / c.height];", x, y)
    if kind == "long":
        driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                               {"type": "touchStart", "touchPoints": [{"x": r[0], "y": r[1]}]})
        time.sleep(0.8)
        driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
    elif kind == "drag":
        driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                               {"type": "touchStart", "touchPoints": [{"x": r[0], "y": r[1]}]})
        for i in range(1, 8):
            time.sleep(0.03)
            driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
                "type": "touchMove", "touchPoints": [{"x": r[0] - 20 * i, "y": r[1] + 12 * i}]})
        driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def touch_only(driver, base):
    """A demonstration run by touch alone, on a tablet."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": 1024, "height": 768, "deviceScaleFactor": 2, "mobile": True})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    load(driver, base + "?program=zantrell&tail=A", "Module.brk.screen.graphics && "
         "/V: View/.test(Module.brk.screen.text)")
    time.sleep(1.0)
    before = screen_text(driver)
    # A drag over the command bar runs nothing.
    where = cell_of(driver, "C: Color")
    touch_screen(driver, where[0], where[1], "drag")
    time.sleep(1.0)
    dragged = screen_text(driver)
    # A tap on V: View chooses the view, not the highlighted command (E: Explain).
    where = cell_of(driver, "V: View")
    tap(driver, where[0], where[1])
    changed = wait_for(driver, "return Module.brk.screen.graphics && "
                       "Module.brk.screen.text.indexOf('Real-space View') < 0 && "
                       "Module.brk.screen.text", 5)
    check(dragged == before and bool(changed) and "Explanation" not in (changed or ""),
          "touch: a drag runs nothing (%s), a tap on 'V: View' changes the view (%s)"
          % (dragged == before, bool(changed) and [l.strip() for l in changed.split("\n")[4:5]]))
    # The key strip: Esc, Enter, the arrows and the command bar's letters with + and -.
    keys = driver.execute_script(
        "var s=document.getElementById('strip'); return s.offsetHeight > 0 && "
        "Array.from(s.querySelectorAll('button')).map(function (b) { return b.dataset.key; })") or []
    want = ["Esc", "Enter", "Left", "Up", "Down", "Right", "E", "P", "V", "X", "A", "+", "-"]
    check(all(k in keys for k in want), "touch: the key strip shows %s" % keys)
    # The strip's keys reach the program: its X leaves the pendulum, the focus stays on the
    # picture.
    driver.find_element("css selector", "#strip button[data-key='X']").click()
    back = wait_for(driver, "return !Module.brk.screen.graphics", 5)
    focus = driver.execute_script("return document.activeElement.id")
    check(bool(back) and focus == "screen",
          "touch: the strip's X leaves the pendulum, the focus stays on the picture (%s, %s)"
          % (bool(back), focus))
    # A long press is the right button: Esc, back to the menu (a text screen).
    load(driver, base + "?program=zantrell&tail=A", "Module.brk.screen.graphics && "
         "/V: View/.test(Module.brk.screen.text)")
    time.sleep(1.0)
    where = cell_of(driver, "Driven Pendulum") or (200, 200)
    touch_screen(driver, where[0], where[1] + 120, "long")
    menu = wait_for(driver, "return !Module.brk.screen.graphics && "
                    "/MENU OF ZANTRELL/.test(Module.brk.screen.text)", 5)
    check(bool(menu), "touch: a long press in the pendulum is Esc, back to zantrell's menu")
    # The picture fills the tablet's stage, sharp.
    sc = driver.execute_script("return [Module.brk.scale, getComputedStyle("
                               "document.getElementById('screen')).imageRendering]")
    check(sc[1] == "pixelated", "the picture is scaled with sharp pixels (%s)" % sc)
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def keys_panel(driver, base):
    load(driver, base + "?program=zantrell")
    driver.find_element("id", "keys").click()
    text = wait_for(driver, "var k=document.getElementById('keyhelp');"
                    "return k.offsetHeight > 0 && document.getElementById('keytext').textContent", 5) or ""
    driver.find_element("css selector", "#keyhelp .close").click()
    focus = driver.execute_script("return document.activeElement.id")
    check("Pendulum keys:" in text and "Menu keys:" in text and focus == "screen",
          "the Keys panel shows zantrell's keys (%r...), closing it gives the picture the focus"
          % text[:40])


def ax_names(driver):
    """The names and roles of the page's accessibility tree."""
    driver.execute_cdp_cmd("Accessibility.enable", {})
    nodes = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    out = []
    for n in nodes:
        name = (n.get("name") or {}).get("value") or ""
        role = (n.get("role") or {}).get("value") or ""
        if name:
            out.append((role, name))
    return out


def for_everyone(driver, base):
    # Screen readers: the text screen is mirrored in a live region; the canvas has a role and
    # a name.
    load(driver, base + "?program=zantrell", "/MENU OF ZANTRELL/.test(Module.brk.screen.text)")
    time.sleep(1.0)
    names = ax_names(driver)
    texts = [n for r, n in names if r in ("StaticText", "text")]
    menu = any("MENU OF ZANTRELL" in n for n in texts)
    items = [i for i in ("A: Driven Pendulum", "L: Henon Map", "S: Weierstrass Function")
             if any(i in n for n in texts)]
    live = driver.execute_script("return document.getElementById('mirror').getAttribute('aria-live')")
    image = [n for r, n in names if r in ("image", "img") and "zantrell" in n]
    check(menu and len(items) == 3 and live == "polite" and bool(image),
          "the accessibility tree holds MENU OF ZANTRELL (%s) and its items (%s) in a live "
          "region (%s), and the canvas is an image named %r" % (menu, items, live,
                                                               image[:1]))

    # Reduced motion: the text cursor and blinking text stay still.
    def blinking(reduced):
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [
            {"name": "prefers-reduced-motion", "value": "reduce" if reduced else "no-preference"}]})
        load(driver, base + "?program=launcher&machine=adapter=mda")
        time.sleep(0.8)
        ActionChains(driver).send_keys("\ue007").perform()  # Enter: the capability table
        wait_for(driver, "return /Graphics Adapter/.test(Module.brk.screen.text)", 5)
        seen = set()
        for _ in range(14):
            seen.add(canvas_region(driver, 10 * 9, 14 * 14, 3 * 9, 14))  # the arrow
            time.sleep(0.1)
        load(driver, base + "?program=zantrell")
        time.sleep(0.5)
        steady = driver.execute_script("var c=document.getElementById('brk-cursor');"
                                       "return c && c.dataset.steady")
        return len(seen), steady
    moving, still = blinking(False), blinking(True)
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
    check(moving == (2, "0") and still == (1, "1"),
          "under prefers-reduced-motion the blinking arrow and the text cursor stay still "
          "(phases of the arrow, cursor steady: %s without, %s with)" % (moving, still))

    # Installable: a manifest with the package's icon; a mute button.
    errors = driver.execute_cdp_cmd("Page.getInstallabilityErrors", {}).get("installabilityErrors")
    manifest = driver.execute_script("return fetch('manifest.webmanifest').then(function (r) {"
                                     " return r.json(); })")
    check(not errors and manifest and manifest.get("icons"),
          "the page is installable (errors: %s), its manifest names the icon" % errors)
    driver.find_element("id", "mute").click()
    muted = driver.execute_script("return [Module.brk.muted, document.getElementById('mute')"
                                  ".getAttribute('aria-pressed')]")
    driver.find_element("id", "mute").click()
    check(muted == [True, "true"], "the mute button silences the page (%s)" % muted)


def main():
    page, native = sys.argv[1], os.path.abspath(sys.argv[2])
    site = tempfile.mkdtemp(prefix="brk-site-")
    for f in os.listdir(page):
        shutil.copy(os.path.join(page, f), site)
    for f in glob.glob(os.path.join(HERE, "*.events")):
        shutil.copy(f, site)
    age(site)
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
        # The package's version, from the native build's generated header, in the Keys panel.
        with open(os.path.join(native, "..", "generated", "brakemoor_version.h")) as f:
            version = re.search(r'kPackageVersion\[\] = "([^"]+)"', f.read()).group(1)
        about = driver.execute_script("return document.getElementById('about').textContent")
        check(("Brakemoor %s." % version) in about, "the page's Keys panel names the package's "
              "version: %r" % about)
        time.sleep(1.5)
        title = (100, 55, 240, 30)  # the plot's title
        before = canvas_region(driver, *title)
        ActionChains(driver).send_keys("V").perform()
        time.sleep(1.0)
        after = canvas_region(driver, *title)
        check(before != after, "V typed into the page changes the pendulum's view")
        lesson_material(driver)

        # The menu waits: the renderer's processor time, and the key -> picture latency.
        driver.get(base + "?program=zantrell")
        first = wait_for(driver, "return Module.brk && Module.brk.firstPicture", 20)
        nav = driver.execute_script("return performance.timing.navigationStart")
        check(bool(first), "zantrell's menu appears")
        time.sleep(2.0)
        cpu = waiting_cpu(driver)
        driver.execute_script("Module.brk.latencies.length = 0")
        for k in range(10):
            ActionChains(driver).send_keys("\ue015" if k % 2 == 0 else "\ue013").perform()
            time.sleep(0.3)
        drawn = driver.execute_script("return Module.brk.latencies.length")
        check(drawn >= 8, "zantrell's menu follows the arrow keys (%d of 10 drawn)" % drawn)
        # The highlight is the mouse driver's cursor: its cell shows inverted where the keys
        # put it, whether or not the browser's pointer is over the page.
        cell = lambda row, column: canvas_region(driver, (column - 1) * 8, (row - 1) * 16, 8, 16)
        ActionChains(driver).send_keys("\ue011").perform()  # Home: item A, row 5
        time.sleep(0.5)
        a_home, c_home = cell(5, 4), cell(7, 4)
        ActionChains(driver).send_keys("\ue015\ue015").perform()  # Down twice: item C, row 7
        time.sleep(0.5)
        a_down, c_down = cell(5, 4), cell(7, 4)
        check(a_home != a_down and c_home != c_down,
              "the menu's highlight moves from item A to item C in the canvas")

        # The launcher's menu waits too (no text cursor).
        driver.get(base + "?program=launcher")
        wait_for(driver, "return Module.brk && Module.brk.firstPicture", 20)
        time.sleep(0.8)
        ActionChains(driver).send_keys("\ue007").perform()
        time.sleep(2.0)
        launcher_cpu = waiting_cpu(driver)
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
        # Back in the launcher the page shows no word of the program that ended, and the bar
        # above the picture keeps its height.
        bar = driver.execute_script("return document.querySelector('nav').offsetHeight")
        for _ in range(4):
            ActionChains(driver).send_keys("\ue00c").perform()
            if wait_for(driver, "return Module.brk.current == 'launcher'", 2):
                break
        time.sleep(1.0)
        said = driver.execute_script("return [document.getElementById('status').textContent, "
                                     "document.querySelector('nav').offsetHeight, "
                                     "document.getElementById('overlay').classList.contains('shown')]")
        check(driver.execute_script("return Module.brk.current") == "launcher" and
              said[0] == "" and said[1] == bar and not said[2],
              "after fenwire the launcher runs with no 'ended' line and the bar unmoved (%s)" % said)

        # mirbolt from the page's own menu of programs.
        driver.find_element("link text", "Time series (mirbolt)").click()
        shown = wait_for(driver, "var c=document.getElementById('screen');"
                         "return Module.brk && Module.brk.current == 'mirbolt' && "
                         "Module.brk.firstPicture && c.width", 20)
        time.sleep(1.0)
        colours = len(set(canvas_region(driver, 0, 0, 640, 400).split(","))) if shown else 0
        ended = driver.execute_script("return Module.brk.lastEnded")
        check(bool(shown) and colours > 2 and not ended,
              "the page's link starts mirbolt, which draws its screen and runs (ended: %s)" % ended)

        # Sound: a wrong key on the launcher's start screen queues its two-tone beep, which
        # reaches Web Audio as square-wave oscillators once the key has started the audio.
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
            window.brkTones = [];
            var start = OscillatorNode.prototype.start;
            OscillatorNode.prototype.start = function (when) {
              brkTones.push({hz: this.frequency.value, type: this.type,
                             state: this.context.state});
              return start.apply(this, arguments);
            };"""})
        driver.get(base + "?program=launcher")
        wait_for(driver, "return Module.brk && Module.brk.firstPicture", 20)
        time.sleep(0.8)
        ActionChains(driver).send_keys("q").perform()
        tones = wait_for(driver, "return brkTones.length >= 2 && brkTones", 5) or []
        check([(t["hz"], t["type"], t["state"]) for t in tones[:2]] ==
              [(1000, "square", "running"), (750, "square", "running")],
              "a wrong key's beep plays 1000 and 750 Hz square waves through Web Audio (%s)" % tones)

        # Printing: F2 on the start screen prints README.TXT into a file the page offers as a
        # download, whose bytes are the printed text.
        downloads = tempfile.mkdtemp(prefix="brk-downloads-")
        driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                               {"behavior": "allow", "downloadPath": downloads})
        ActionChains(driver).send_keys("\ue032").perform()  # F2
        link = wait_for(driver, "return document.getElementById('printed')", 10)
        got = b""
        if link:
            driver.find_element("id", "printed").click()
            path = os.path.join(downloads, "PRINTED.TXT")
            end = time.time() + 10
            while time.time() < end and not os.path.exists(path):
                time.sleep(0.1)
            time.sleep(0.3)
            got = open(path, "rb").read() if os.path.exists(path) else b""
        printed = driver.execute_script(
            "return Array.from(FS.readFile('/brakemoor/PRINTED.TXT')).join(',')") if link else ""
        check(bool(got) and got == bytes(int(b) for b in printed.split(",")) and
              b"Welcome to the BRAKEMOOR science-teaching package.\r\n" in got,
              "F2 prints README.TXT, offered by the page as the download PRINTED.TXT (%d bytes)"
              % len(got))
        shutil.rmtree(downloads, ignore_errors=True)

        # Touch: a tap on entry C of the launcher's menu is a left click that chooses it (the
        # launcher ends with the entry's number).
        where = menu_row(native, "launcher", "launcher_menu.events", "C: ")
        driver.get(base + "?program=launcher")
        wait_for(driver, "return Module.brk && Module.brk.firstPicture", 20)
        time.sleep(0.8)
        ActionChains(driver).send_keys("\ue007").perform()  # Enter: the menu
        time.sleep(0.8)
        driver.execute_script("window.brkPointers = []; document.getElementById('screen')"
                              ".addEventListener('pointerdown', function (e) {"
                              "  brkPointers.push(e.pointerType); }, true);")
        if where:
            row, column = where
            tap(driver, (column + 4) * 8, (row - 1) * 16 + 8)
        ended = wait_for(driver, "return Module.brk.lastEnded", 5)
        kinds = driver.execute_script("return brkPointers")
        check(bool(where) and kinds == ["touch"] and ended == {"name": "launcher", "code": 3},
              "a tap (pointers: %s) on entry C (row %s) of the launcher's menu chooses it "
              "(ended: %s)" % (kinds, where and where[0], ended))

        # Full screen on request: the stage fills the screen, the picture at a whole scale.
        driver.get(base + "?program=launcher")
        wait_for(driver, "return Module.brk && Module.brk.firstPicture", 20)
        driver.find_element("id", "fullscreen").click()
        # The page lays the picture out again at the fullscreenchange that follows: wait for it.
        full = wait_for(driver, "var e=document.fullscreenElement,c=document.getElementById('screen');"
                        "var w=parseFloat(c.style.width),h=parseFloat(c.style.height);"
                        "return e && e.id == 'stage' && w > 0 && h > 0 && "
                        "[w, h, innerWidth, innerHeight, Module.brk.scale.mode]", 5)
        check(bool(full) and abs(full[0] * 3 - full[1] * 4) <= 4 and
              max(full[0] / full[2], full[1] / full[3]) >= 0.85,
              "the Full screen button shows the stage full screen, the picture at 4:3 "
              "filling it %s" % full)
        driver.execute_script("document.exitFullscreen && document.exitFullscreen()")

        # Replays on the virtual clock against the headless host's snapshots.
        replay(driver, base, native, "zantrell", "menu.events", "menu")
        replay(driver, base, native, "zantrell", "phase.events", "phase", "adapter=vga")
        replay(driver, base, native, "fenwire", "fenwire.events", "reaction")

        errors = [l for l in driver.get_log("browser") if l.get("level") == "SEVERE"]
        # The page in a classroom.
        layout(driver, base)
        bad_links(driver, base, site)
        keyboard_only(driver, base)
        package_again(driver, base)
        touch_sound(driver, base)
        touch_only(driver, base)
        keys_panel(driver, base)
        for_everyone(driver, base)
        storage_faults(driver, base)
        from_disk(driver, site)
        redeploy(driver, base, site, page)
        check(not errors, "no errors in the page's console" +
              ("" if not errors else ": " + errors[0]["message"][:200]))

        # Offline once loaded: with the server stopped, the service worker's copy starts the
        # launcher again.
        driver.get(base + "?program=launcher")
        controlled = wait_for(driver, "return navigator.serviceWorker.controller && "
                              "Module.brk && Module.brk.firstPicture", 20)
        server.shutdown()
        server.server_close()
        driver.get(base + "?program=launcher")
        again = wait_for(driver, "return Module.brk && Module.brk.firstPicture && "
                         "Module.brk.current == 'launcher'", 20)
        check(bool(controlled) and bool(again),
              "with the server stopped, the page loads the launcher from its service worker")
    finally:
        driver.quit()
        server.shutdown()
        server.server_close()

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
