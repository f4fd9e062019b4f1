#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The page in headless Chromium: the pendulum from a URL with a tail, keys typed into the
page, the launcher's choice starting a program, and event-file replays whose canvas equals
the headless host's snapshots index for index; the page in a classroom: blocked and full
storage, two tabs, a redeploy, bad links, phones and tablets by touch (CDP's touch and device
emulation), keyboard-only use, screen readers (the accessibility tree), reduced motion, the
manifest. Prints the page's figures: load time to the first picture, compressed weight,
renderer processor time while a menu waits, key latency.

  web_test.py PAGE_DIR NATIVE_PROGRAMS_DIR
Exit 0 when every check passes, 1 otherwise."""
import glob
import gzip
import os
import re
import shutil
import sys
import tempfile
import time

from selenium.webdriver.common.action_chains import ActionChains

from page_driver import (HERE, failures, check, serve, browser, wait_for, canvas_region, replay,
    waiting_cpu, tap, menu_row)
from classroom import (storage_faults, bad_links, layout, keyboard_only, package_again, from_disk,
    touch_sound, lesson_material, age, redeploy, touch_only, keys_panel, for_everyone)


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
