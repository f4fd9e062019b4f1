# SPDX-License-Identifier: MIT
"""The page in a classroom, for the browser test: blocked and full storage, two tabs, bad
links, layout on phones and desktops, keyboard-only use, the package started again, a page
opened from disk, touch, a redeploy, the Keys panel, screen readers, reduced motion, the
manifest and the mute button."""
import os
import shutil
import struct
import subprocess
import tempfile
import time

from selenium.webdriver.common.action_chains import ActionChains

from page_driver import (HERE, check, wait_for, canvas_region, tap, load, notices, record,
    stored_names)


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

    # The clock's row is kept in the mirror too, brought up to date at least every 15 s.
    clock_row = ("var t=Module.brk.screen.text.split('\\n')[0].replace(/[\\u2500-\\u259F]/g,' ')"
                 ".trim(), m=document.getElementById('mirror').firstChild;"
                 "return [t, m ? m.dataset.line : null];")
    shown, mirrored = driver.execute_script(clock_row)
    seen, end = {shown}, time.time() + 17
    while time.time() < end:
        now_shown, now_mirrored = driver.execute_script(clock_row)
        seen.add(now_shown)
        if now_mirrored != mirrored:
            break
        time.sleep(0.05)
    check(now_mirrored != mirrored and now_mirrored in seen,
          "the mirror's clock row follows the screen's clock (%r, then %r)"
          % (mirrored, now_mirrored))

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
