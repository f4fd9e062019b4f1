// SPDX-License-Identifier: MIT
// The page side of the web host (linked in front of the generated module): the program's
// folder in the browser's storage, the input queue (keys, mouse, touch), the canvas and its
// layout, the text of the screen for screen readers, Web Audio and the browser's turns. The
// page (index.html) may set Module.brkHooks = {started, ended, message, notice, files,
// printed, replayFinished, picture, layout, text} to hear of these.
Module.brk = (function () {
  var folder = "/brakemoor";
  var packageFiles = ["BRKDRVR.MNU", "README.TXT"];
  var brk = {
    input: [],
    snapshots: {},
    latencies: [],
    replayDone: false,
    firstPicture: 0,
    frames: 0,
    running: true,
    lastEnded: null,
    storage: null,     // "indexeddb" once the folder is kept, "none" without storage
    saveFailed: null,  // the reason of the last failed save, until a save succeeds
    muted: false,
    screen: {text: "", columns: 80, rows: 25, graphics: false, width: 640, height: 400}
  };
  var hooks = function (name) {
    var h = Module.brkHooks && Module.brkHooks[name];
    return typeof h === "function" ? h : function () {};
  };
  var canvas = null, ctx = null, image = null, shownBorder = -1;
  var waker = null;
  var deliveredKeys = [];  // event times of keys handed to the program, not yet seen drawn
  var channel = new MessageChannel();
  var turnResolvers = [];
  channel.port1.onmessage = function () {
    var r = turnResolvers.shift();
    if (r) r();
  };
  var reducedMotion = window.matchMedia ? window.matchMedia("(prefers-reduced-motion: reduce)")
                                        : {matches: false};

  // ---- the browser's turns ---------------------------------------------------------------
  // A timer may fire a little early (the page rounds its delay to whole milliseconds): it
  // is armed again for the rest, so the program wakes once per wait, not twice.
  brk.wait = function (ms) {
    return new Promise(function (resolve) {
      if (!(ms > 0) || brk.input.length) {
        turnResolvers.push(resolve);
        channel.port2.postMessage(0);
        return;
      }
      var due = performance.now() + Math.min(ms, 0x7FFFFFFF), timer = 0;
      var done = function () { clearTimeout(timer); waker = null; resolve(); };
      var arm = function () {
        var left = due - performance.now();
        if (left <= 0) done(); else timer = setTimeout(arm, Math.ceil(left));
      };
      waker = done;
      arm();
    });
  };
  function wake() { if (waker) waker(); }

  // ---- input ----------------------------------------------------------------------------
  function queue(e) {
    var last = brk.input[brk.input.length - 1];
    if (e.kind === 4 && last && last.kind === 4) brk.input[brk.input.length - 1] = e;
    else brk.input.push(e);
    wake();
  }
  // The next input event for the program; the times of keys are kept until the picture
  // they change has been drawn.
  brk.nextInput = function () {
    var e = brk.input.shift();
    if (e && e.time !== undefined) deliveredKeys.push(e.time);
    return e;
  };
  // A key for the program from the page itself (the key strip): an event-file key name
  // ("Esc", "Up") or one character.
  brk.sendKey = function (name) {
    startAudio();
    if ([...name].length === 1) queue({kind: 2, a: name.codePointAt(0), time: performance.now()});
    else queue({kind: 1, name: name, time: performance.now()});
  };

  var named = {
    Enter: "Enter", NumpadEnter: "Enter", Escape: "Esc", Tab: "Tab", Backspace: "Backspace",
    ArrowUp: "Up", ArrowDown: "Down", ArrowLeft: "Left", ArrowRight: "Right", Home: "Home",
    End: "End", PageUp: "PgUp", PageDown: "PgDn", Insert: "Ins", Delete: "Del",
    F1: "F1", F2: "F2", F3: "F3", F4: "F4", F5: "F5", F6: "F6", F7: "F7", F8: "F8", F9: "F9",
    F10: "F10"
  };
  // The PC's key for a keyboard event: {kind, name | a}, or null for keys the page leaves
  // to the browser. Shift+Tab is the browser's: it moves the focus out of the picture to the
  // page's controls (the PC has no use for it), so keyboard users are never trapped.
  function pcKey(e) {
    var code = e.code || "", key = e.key || "";
    if (e.ctrlKey && !e.altKey) {
      if (code === "Home" || (code === "Numpad7" && key === "Home")) return {kind: 1, name: "Ctrl+Home"};
      if (code === "KeyC") return {kind: 1, name: "Ctrl+C"};
      if (code === "Pause" || code === "Cancel" || key === "Cancel") return {kind: 1, name: "Ctrl+Break"};
      return null;
    }
    if (e.metaKey) return null;
    if (code === "Tab" && e.shiftKey) return null;
    var m = /^Numpad([0-9])$/.exec(code);
    if (m) return {kind: 3, a: +m[1]};
    if (code === "NumpadDecimal") return {kind: 3, a: 10};
    if (named[code]) return {kind: 1, name: named[code]};
    if (key === "Pause" || key === "Cancel") return null;
    if (key.length > 0 && [...key].length === 1 && !(e.altKey && !e.ctrlKey))
      return {kind: 2, a: key.codePointAt(0)};
    return null;
  }
  // Web Audio starts at the first gesture, as browsers require; between notes the context
  // is suspended, so a silent page runs no audio rendering at all. A touch is a gesture only
  // at its end (the browser allows sound from touchend/pointerup, not from touchstart), so
  // the context is resumed there too.
  function startAudio() {
    if (brk.audio) {
      if (brk.audio.state === "suspended" && !brk.audioUnlocked)
        brk.audio.resume().then(function () { brk.audioUnlocked = true; restAudio(); });
      return;
    }
    var A = window.AudioContext || window.webkitAudioContext;
    if (!A) return;
    brk.audio = new A();
    brk.gain = brk.audio.createGain();
    brk.gain.gain.value = brk.muted ? 0 : 0.12;
    brk.gain.connect(brk.audio.destination);
    brk.audio.resume().then(function () {
      if (brk.audio.state === "running") brk.audioUnlocked = true;
      restAudio();
    });
  }
  brk.setMuted = function (muted) {
    brk.muted = !!muted;
    if (brk.gain) brk.gain.gain.value = brk.muted ? 0 : 0.12;
  };
  function onKey(e) {
    if (e.target && /^(INPUT|TEXTAREA|SELECT|BUTTON|A)$/.test(e.target.tagName)) return;
    if (e.target && e.target.closest && e.target.closest("[data-brk-own-keys]")) return;
    startAudio();
    var k = pcKey(e);
    if (!k) return;
    e.preventDefault();
    k.time = e.timeStamp;
    queue(k);
  }
  function mouseAt(kind, x, y, button, down) {
    var r = canvas.getBoundingClientRect();
    queue({kind: kind, a: Math.floor(x - r.left), b: Math.floor(y - r.top),
           c: Math.max(1, Math.round(r.width)), d: Math.max(1, Math.round(r.height)),
           e: button, f: down ? 1 : 0});
  }
  function pointer(e, kind, down) { mouseAt(kind, e.clientX, e.clientY, e.button === 2 ? 1 : 0, down); }

  // Touch: a tap chooses what it touches, a long press is the right button (Esc), a drag
  // does nothing. In a text mode the emulated mouse goes to the tapped cell and clicks there
  // (menus, the pager's bar and the launcher choose by the pointer's cell); in a graphics
  // mode a tap on a command label ("X: Word") or a parameter ("A = 0.4") sends its key,
  // since the demonstration's highlight follows the mouse's motion, not its place.
  var touch = null;
  var longPressMs = 500, dragPx = 12;
  function cellAt(x, y) {
    var r = canvas.getBoundingClientRect(), s = brk.screen;
    var column = Math.floor((x - r.left) / r.width * s.columns) + 1;
    var row = Math.floor((y - r.top) / r.height * s.rows) + 1;
    if (column < 1 || row < 1 || column > s.columns || row > s.rows) return null;
    return {row: row, column: column};
  }
  // The key of the label at (row, column) of the screen's text, or "".
  brk.labelKeyAt = function (row, column) {
    var line = brk.screen.text.split("\n")[row - 1] || "";
    var re = /(^|\s)>?([A-Za-z0-9+\-])(: \S| = [-0-9.])/g, m, best = "";
    while ((m = re.exec(line))) {
      var start = m.index + m[1].length;
      var end = line.indexOf("  ", start);
      if (end < 0) end = line.length;
      if (column - 1 >= start - 1 && column - 1 <= end) best = m[2];
    }
    return best.toUpperCase();
  };
  function tapAt(x, y) {
    var cell = cellAt(x, y);
    var key = cell && brk.screen.graphics ? brk.labelKeyAt(cell.row, cell.column) : "";
    if (key) return brk.sendKey(key);
    clickAt(x, y, 0);
  }
  // A click of the emulated mouse: moved there first, then pressed and released a little
  // later, so a program sees the pointer on the cell before the button.
  function clickAt(x, y, button) {
    mouseAt(4, x, y, 0, false);
    setTimeout(function () { mouseAt(5, x, y, button, true); }, 40);
    setTimeout(function () { mouseAt(5, x, y, button, false); }, 90);
  }
  function touchDown(e) {
    touch = {id: e.pointerId, x: e.clientX, y: e.clientY, done: false, timer: 0};
    touch.timer = setTimeout(function () {
      if (!touch || touch.done) return;
      touch.done = true;
      clickAt(touch.x, touch.y, 1);
    }, longPressMs);
  }
  function touchMove(e) {
    if (!touch || e.pointerId !== touch.id) return;
    if (Math.abs(e.clientX - touch.x) > dragPx || Math.abs(e.clientY - touch.y) > dragPx) {
      touch.done = true;
      clearTimeout(touch.timer);
    }
  }
  function touchUp(e, cancelled) {
    if (!touch || e.pointerId !== touch.id) return;
    clearTimeout(touch.timer);
    if (!touch.done && !cancelled) tapAt(touch.x, touch.y);
    touch = null;
  }
  brk.attach = function (c) {
    canvas = c;
    // Low latency: the canvas's updates go to the screen without waiting for the page's own
    // frame (in Chromium about half the renderer's time of a moving picture; other browsers
    // ignore it).
    ctx = canvas.getContext("2d", {alpha: false, desynchronized: true});
    document.addEventListener("keydown", onKey, true);
    var isTouch = function (e) { return e.pointerType === "touch" || e.pointerType === "pen"; };
    canvas.addEventListener("pointermove", function (e) {
      if (isTouch(e)) touchMove(e); else pointer(e, 4, false);
    });
    canvas.addEventListener("pointerdown", function (e) {
      try { canvas.setPointerCapture(e.pointerId); } catch (x) {}
      e.preventDefault();
      if (isTouch(e)) {
        hooks("touched")();
        return touchDown(e);
      }
      startAudio();
      pointer(e, 5, true);
    });
    canvas.addEventListener("pointerup", function (e) {
      if (isTouch(e)) {
        startAudio();
        return touchUp(e, false);
      }
      pointer(e, 5, false);
    });
    canvas.addEventListener("pointercancel", function (e) {
      if (isTouch(e)) return touchUp(e, true);
      pointer(e, 5, false);
    });
    canvas.addEventListener("touchend", function () { startAudio(); });
    canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });
    window.addEventListener("resize", brk.layout);
    document.addEventListener("fullscreenchange", brk.layout);
    if (window.ResizeObserver) new ResizeObserver(function () { brk.layout(); }).observe(canvas.parentElement);
    brk.layout();
  };

  // ---- the picture ----------------------------------------------------------------------
  // 4:3, crisp. A whole number of device pixels per picture pixel where that fills the stage
  // well (at least `wholeFill` of what fits); otherwise, and on stages smaller than the
  // picture, the largest size that fits ("fit"), its pixels kept sharp by the browser's
  // pixelated scaling. ?scale=whole or ?scale=fit chooses one for good.
  var wholeFill = 0.85;
  var scaleChoice = (new URLSearchParams(location.search).get("scale") || "").toLowerCase();
  brk.layout = function () {
    if (!canvas || !canvas.width) return;
    var stage = canvas.parentElement;
    var dpr = window.devicePixelRatio || 1;
    var baseW = canvas.width <= 320 ? 640 : canvas.width, baseH = baseW * 3 / 4;
    var availW = stage.clientWidth * dpr, availH = stage.clientHeight * dpr;
    if (!(availW > 0 && availH > 0)) return;
    var fit = Math.min(availW / baseW, availH / baseH);
    var whole = Math.floor(fit);
    var s = fit;
    if (scaleChoice === "whole") s = Math.max(1, whole);
    else if (scaleChoice !== "fit" && whole >= 1 && whole / fit >= wholeFill) s = whole;
    var w = Math.floor(baseW * s) / dpr, h = Math.floor(baseH * s) / dpr;
    brk.scale = {mode: s === whole ? "whole" : "fit", factor: s, width: w, height: h};
    if (canvas.style.width !== w + "px") canvas.style.width = w + "px";
    if (canvas.style.height !== h + "px") canvas.style.height = h + "px";
    placeCursor();
    hooks("layout")(brk.scale);
  };
  brk.present = function (pixels, w, h, first, last, left, right, border, pointerShown) {
    if (!canvas) return;
    if (canvas.width !== w || canvas.height !== h || !brk.frames) {
      if (canvas.width !== w) canvas.width = w;
      if (canvas.height !== h) canvas.height = h;
      brk.screen.width = w;
      brk.screen.height = h;
      brk.layout();
    }
    if (last > first) {
      // The image is the host's own copy of the canvas in the module's memory (made again
      // when that memory grows or the copy moves), so a frame copies nothing and leaves no
      // garbage; only the changed rectangle is drawn: the canvas keeps the rest.
      if (!image || image.data.buffer !== pixels.buffer ||
          image.data.byteOffset !== pixels.byteOffset || image.width !== w || image.height !== h)
        image = new ImageData(new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, w * h * 4), w, h);
      ctx.putImageData(image, 0, 0, left, first, right - left, last - first);
      var t = performance.now();
      if (!brk.firstPicture) {
        brk.firstPicture = t;
        hooks("picture")(t);
      }
      while (deliveredKeys.length) brk.latencies.push(t - deliveredKeys.shift());
    }
    // Style is touched only when it changes, so an unchanged border costs the page nothing.
    if (border !== shownBorder) {
      shownBorder = border;
      canvas.parentElement.style.backgroundColor = "#" + (0x1000000 + border).toString(16).slice(1);
    }
    var pointerStyle = pointerShown ? "default" : "none";
    if (canvas.style.cursor !== pointerStyle) canvas.style.cursor = pointerStyle;
    brk.frames++;
  };
  // The screen's text (rows joined by "\n", code page 437 as Unicode; in graphics modes the
  // characters printed there) for the text mirror and the touch labels.
  brk.text = function (text, columns, rows, graphics) {
    var s = brk.screen;
    if (s.text === text && s.columns === columns && s.rows === rows && s.graphics === graphics)
      return;
    s.text = text;
    s.columns = columns;
    s.rows = rows;
    s.graphics = graphics;
    hooks("text")(s);
  };
  // Whether blinking (text and cursor) stays still, as the reader asked of the system.
  brk.reducedMotion = function () { return !!reducedMotion.matches; };

  // The text cursor: a small canvas of its own over the picture (low latency, so a blink
  // reaches the screen without a frame of the page), drawn in the cell's foreground colour
  // and cleared again by a timer at the PC's blink: on and off 8 frames of 60 Hz each, in
  // phase with the blinking text of the picture (the host's clock starts at `origin`). Only
  // the cursor's own few pixels change at a blink: the page's layout, style and the large
  // canvas stay untouched. Under reduced motion the cursor shows steadily.
  var cursorBox = null, cursorCtx = null, cursorAt = null, cursorColour = -1, cursorOn = null;
  var cursorFill = "#000000", cursorSteady = null;
  var blinkTimer = 0, blinkOrigin = 0;
  var blinkMs = 8000 / 60;
  function drawCursor(on) {
    if (on === cursorOn) return;
    cursorOn = on;
    if (on) {
      cursorCtx.fillStyle = cursorFill;
      cursorCtx.fillRect(0, 0, cursorBox.width, cursorBox.height);
    } else {
      cursorCtx.clearRect(0, 0, cursorBox.width, cursorBox.height);
    }
  }
  function blink() {
    clearTimeout(blinkTimer);
    blinkTimer = 0;
    if (!cursorAt) return;
    var steady = brk.reducedMotion();
    if (steady !== cursorSteady) {
      cursorSteady = steady;
      cursorBox.dataset.steady = steady ? "1" : "0";
    }
    if (steady) return drawCursor(true);
    var t = Math.max(0, performance.now() - blinkOrigin);
    var phase = Math.floor(t / blinkMs);
    drawCursor(phase % 2 === 0);
    blinkTimer = setTimeout(blink, Math.max(1, Math.ceil((phase + 1) * blinkMs - t)));
  }
  // A waiting program wakes too: blinking text follows the reader's choice at once.
  if (reducedMotion.addEventListener)
    reducedMotion.addEventListener("change", function () {
      if (cursorBox) blink();
      wake();
    });
  brk.cursor = function (x, y, w, h, colour, width, height, originMs) {
    if (!canvas) return;
    if (!cursorBox) {
      cursorBox = document.createElement("canvas");
      cursorBox.id = "brk-cursor";
      cursorBox.setAttribute("aria-hidden", "true");
      cursorBox.style.position = "absolute";
      cursorBox.style.pointerEvents = "none";
      cursorBox.style.imageRendering = "pixelated";
      document.body.appendChild(cursorBox);
      cursorCtx = cursorBox.getContext("2d", {desynchronized: true});
    }
    blinkOrigin = originMs;
    cursorAt = w > 0 ? {x: x, y: y, w: w, h: h, width: width, height: height} : null;
    if (cursorBox.style.display !== (w > 0 ? "block" : "none"))
      cursorBox.style.display = w > 0 ? "block" : "none";
    if (w > 0) {
      if (cursorBox.width !== w || cursorBox.height !== h) {
        cursorBox.width = w;  // clears it
        cursorBox.height = h;
        cursorOn = false;
      }
      if (colour !== cursorColour) {
        cursorColour = colour;
        cursorFill = "#" + (0x1000000 + colour).toString(16).slice(1);
        cursorOn = null;
      }
    }
    placeCursor();
    blink();
  };
  function placeCursor() {
    if (!cursorAt || !cursorBox) return;
    var r = canvas.getBoundingClientRect();
    var sx = r.width / cursorAt.width, sy = r.height / cursorAt.height;
    cursorBox.style.left = (window.scrollX + r.left + cursorAt.x * sx) + "px";
    cursorBox.style.top = (window.scrollY + r.top + cursorAt.y * sy) + "px";
    cursorBox.style.width = (cursorAt.w * sx) + "px";
    cursorBox.style.height = (cursorAt.h * sy) + "px";
  }
  // The canvas read back, for comparison with the headless host's snapshots.
  brk.keepSnapshot = function (name) {
    var d = ctx.getImageData(0, 0, canvas.width, canvas.height);
    brk.snapshots[name] = {width: d.width, height: d.height, data: d.data};
  };
  brk.snapshotBase64 = function (name) {
    var s = brk.snapshots[name];
    if (!s) return null;
    var bin = "", d = s.data;
    for (var i = 0; i < d.length; i += 0x8000)
      bin += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return {width: s.width, height: s.height, rgba: btoa(bin)};
  };
  brk.replayFinished = function () {
    brk.replayDone = true;
    hooks("replayFinished")();
  };

  // ---- sound ------------------------------------------------------------------------------
  var notes = [], restTimer = 0;
  function restAudio() {
    clearTimeout(restTimer);
    restTimer = setTimeout(function () {
      if (!notes.length && brk.audio.state === "running") brk.audio.suspend();
    }, 2000);
  }
  function play(start, hz, duration, now) {
    var t = brk.audio.currentTime + (start - now), end = t + duration;
    var at = Math.max(t, brk.audio.currentTime);
    if (end <= at) return;
    var osc = brk.audio.createOscillator();
    osc.type = "square";
    osc.frequency.value = hz;
    osc.connect(brk.gain);
    osc.start(at);
    osc.stop(end);
    var n = {osc: osc, start: at, end: end};
    notes.push(n);
    osc.onended = function () {
      var i = notes.indexOf(n);
      if (i >= 0) notes.splice(i, 1);
      if (!notes.length) restAudio();
    };
  }
  brk.note = function (start, hz, duration, now) {
    if (!brk.audio || brk.audio.state === "closed" || hz < 37 || !(duration > 0)) return;
    clearTimeout(restTimer);
    if (brk.audio.state === "running") return play(start, hz, duration, now);
    // The host's clock runs on while the context wakes up.
    var asked = performance.now();
    brk.audio.resume().then(function () {
      play(start, hz, duration, now + (performance.now() - asked) / 1000);
    });
  };
  brk.silence = function (at, now) {
    if (!brk.audio) return;
    var t = Math.max(brk.audio.currentTime, brk.audio.currentTime + (at - now));
    notes.forEach(function (n) {
      try { n.osc.stop(n.start >= t ? 0 : t); } catch (e) {}
    });
  };

  // ---- files ------------------------------------------------------------------------------
  // The folder lives in memory (Emscripten's file system) and each file of it is kept as its
  // own record of an IndexedDB store: a save writes the files that changed since this page
  // last saw them and deletes only those this page removed, so two pages of the package (two
  // tabs) keep each other's files. A save that fails (a full store) leaves the files in
  // memory, says so on the page and is tried again at the next round. Without IndexedDB (a
  // policy, a private mode) the page runs with its files in memory only and says so once.
  var db = null, saving = false, afterSave = [], printedSize = -1, retryAt = 0;
  var known = {};  // name -> "size:time" of the file as the store holds it, as far as this page knows
  brk.files = function () {
    var out = [];
    try {
      FS.readdir(folder).forEach(function (name) {
        if (name === "." || name === "..") return;
        var st = FS.stat(folder + "/" + name);
        if (FS.isFile(st.mode))
          out.push({name: name, size: st.size, time: st.mtime.getTime(),
                    package: packageFiles.indexOf(name) >= 0});
      });
    } catch (e) {}
    return out;
  };
  brk.download = function (name) {
    var data = FS.readFile(folder + "/" + name);
    var a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([data], {type: "application/octet-stream"}));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    setTimeout(function () { URL.revokeObjectURL(a.href); a.remove(); }, 1000);
  };
  function stampOf(f) { return f.size + ":" + f.time; }
  function openStore(done) {
    var finished = false;
    // Always later than this call: the package's embedded files appear in a later preRun.
    var finish = function (d, why) {
      if (finished) return;
      finished = true;
      Promise.resolve().then(function () { done(d, why); });
    };
    // Some browsers never answer an open that their policy blocks: a few seconds is enough.
    var timer = setTimeout(function () { finish(null, "the browser's storage does not answer"); }, 4000);
    try {
      if (!window.indexedDB) return finish(null, "this browser offers no storage to the page");
      var req = indexedDB.open("brakemoor", 1);
      req.onupgradeneeded = function () { req.result.createObjectStore("files"); };
      req.onsuccess = function () { clearTimeout(timer); finish(req.result, ""); };
      req.onerror = function (e) {
        clearTimeout(timer);
        if (e && e.preventDefault) e.preventDefault();
        finish(null, "the browser's storage is blocked (" + (req.error && req.error.name || "error") + ")");
      };
      req.onblocked = function () {};
    } catch (e) {
      clearTimeout(timer);
      finish(null, "the browser's storage is blocked (" + (e && e.name || e) + ")");
    }
  }
  function loadStore(done) {
    try {
      var tx = db.transaction("files", "readonly"), store = tx.objectStore("files");
      var req = store.openCursor();
      req.onsuccess = function () {
        var c = req.result;
        if (!c) return;
        var r = c.value, path = folder + "/" + c.key;
        if (r && r.data && packageFiles.indexOf(c.key) < 0 && /^[^\/]+$/.test(c.key)) {
          FS.writeFile(path, r.data);
          var t = r.time || Date.now();
          try { FS.utime(path, t, t); } catch (e) {}
          var st = FS.stat(path);
          known[c.key] = st.size + ":" + st.mtime.getTime();
        }
        c.continue();
      };
      tx.oncomplete = function () { done(""); };
      tx.onerror = tx.onabort = function () { done("the browser's storage could not be read"); };
    } catch (e) {
      done("the browser's storage could not be read (" + (e && e.name || e) + ")");
    }
  }
  // Keeps the files that changed: a look at the in-memory folder is cheap, a store is not, so
  // a waiting page stores nothing. Calls `done(ok)` when finished (at once when nothing is due).
  brk.saveFiles = function (done) {
    done = done || function () {};
    var files = brk.files();
    var printed = files.filter(function (f) { return f.name === "PRINTED.TXT"; });
    var size = printed.length ? printed[0].size : -1;
    if (size !== printedSize) {
      if (printedSize >= 0 || size > 0) hooks("printed")(size);
      printedSize = size;
    }
    if (!db) return done(true);
    var own = files.filter(function (f) { return !f.package; });
    var changed = own.filter(function (f) { return known[f.name] !== stampOf(f); });
    var present = {};
    own.forEach(function (f) { present[f.name] = true; });
    var removed = Object.keys(known).filter(function (n) { return !present[n]; });
    if (!changed.length && !removed.length) return done(true);
    // A save under way is waited for; the files are looked at again after it.
    if (saving) return afterSave.push(function () { brk.saveFiles(done); });
    hooks("files")(files);
    saving = true;
    var finished = false;
    var finish = function (ok, why) {
      if (finished) return;
      finished = true;
      saving = false;
      if (ok) {
        changed.forEach(function (f) { known[f.name] = stampOf(f); });
        removed.forEach(function (n) { delete known[n]; });
        if (brk.saveFailed) {
          brk.saveFailed = null;
          hooks("notice")("save", "");
        }
      } else {
        brk.saveFailed = why;
        retryAt = performance.now() + 5000;
        hooks("notice")("save", "Could not keep " + changed.map(function (f) { return f.name; }).join(", ") +
                        " in the browser's storage (" + why + "). The files stay in this page's " +
                        "memory and are saved again shortly; download them from Files to be sure.");
      }
      done(ok);
      afterSave.splice(0).forEach(function (f) { f(); });
    };
    // A store that never answers counts as a failed save (the files stay in memory).
    var watchdog = setTimeout(function () { finish(false, "the storage does not answer"); }, 15000);
    var finishNow = finish;
    finish = function (ok, why) {
      clearTimeout(watchdog);
      finishNow(ok, why);
    };
    try {
      var tx = db.transaction("files", "readwrite"), store = tx.objectStore("files");
      changed.forEach(function (f) {
        store.put({data: FS.readFile(folder + "/" + f.name), time: f.time}, f.name);
      });
      removed.forEach(function (n) { store.delete(n); });
      tx.oncomplete = function () { finish(true, ""); };
      tx.onabort = tx.onerror = function (e) {
        if (e && e.preventDefault) e.preventDefault();
        var err = tx.error || (e && e.target && e.target.error);
        finish(false, err && err.name === "QuotaExceededError" ? "the storage is full"
                                                               : (err && err.name) || "an error");
      };
    } catch (e) {
      finish(false, (e && e.name) || String(e));
    }
  };
  // Every 2 s; after a failed save, again 5 s later.
  setInterval(function () {
    if (brk.running && performance.now() >= retryAt) brk.saveFiles();
  }, 2000);
  window.addEventListener("pagehide", function () { brk.saveFiles(); });

  brk.started = function (name, about) {
    brk.current = name;
    brk.about = about;
    hooks("started")(name, about);
  };
  brk.programEnded = function (name, code) {
    brk.lastEnded = {name: name, code: code};
    brk.saveFiles();
    hooks("ended")(name, code);
  };
  brk.message = function (text) {
    console.log(text);
    brk.lastMessage = text;
    hooks("message")(text);
  };

  // Before main: the folder from the browser's storage, the package files put in afresh.
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir(folder);
    addRunDependency("brakemoor-files");
    var seed = function () {
      packageFiles.forEach(function (name) {
        FS.writeFile(folder + "/" + name, FS.readFile("/package/" + name));
      });
      FS.chdir(folder);
      removeRunDependency("brakemoor-files");
    };
    openStore(function (d, why) {
      if (!d) {
        brk.storage = "none";
        hooks("notice")("storage", "Files are not kept: " + why + ". This page runs with its " +
                        "files in memory; download them from Files before you close it.");
        return seed();
      }
      db = d;
      loadStore(function (problem) {
        brk.storage = "indexeddb";
        if (problem) hooks("notice")("storage", problem + ".");
        seed();
      });
    });
  });
  return brk;
})();
