// The page side of the web host (linked in front of the generated module): the program's
// folder in the browser's storage, the input queue, the canvas, Web Audio and the browser's
// turns. The page (index.html) may set Module.brkHooks = {ended, message, files, printed,
// replayFinished, picture} to hear of these.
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
    lastEnded: null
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
      var due = performance.now() + ms, timer = 0;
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

  var named = {
    Enter: "Enter", NumpadEnter: "Enter", Escape: "Esc", Tab: "Tab", Backspace: "Backspace",
    ArrowUp: "Up", ArrowDown: "Down", ArrowLeft: "Left", ArrowRight: "Right", Home: "Home",
    End: "End", PageUp: "PgUp", PageDown: "PgDn", Insert: "Ins", Delete: "Del",
    F1: "F1", F2: "F2", F3: "F3", F4: "F4", F5: "F5", F6: "F6", F7: "F7", F8: "F8", F9: "F9",
    F10: "F10"
  };
  // The PC's key for a keyboard event: {kind, name | a}, or null for keys the page leaves
  // to the browser.
  function pcKey(e) {
    var code = e.code || "", key = e.key || "";
    if (e.ctrlKey && !e.altKey) {
      if (code === "Home" || (code === "Numpad7" && key === "Home")) return {kind: 1, name: "Ctrl+Home"};
      if (code === "KeyC") return {kind: 1, name: "Ctrl+C"};
      if (code === "Pause" || code === "Cancel" || key === "Cancel") return {kind: 1, name: "Ctrl+Break"};
      return null;
    }
    if (e.metaKey) return null;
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
  // is suspended, so a silent page runs no audio rendering at all.
  function startAudio() {
    if (brk.audio) return;
    var A = window.AudioContext || window.webkitAudioContext;
    if (!A) return;
    brk.audio = new A();
    brk.gain = brk.audio.createGain();
    brk.gain.gain.value = 0.12;
    brk.gain.connect(brk.audio.destination);
    brk.audio.resume().then(restAudio);
  }
  function onKey(e) {
    if (e.target && /^(INPUT|TEXTAREA|SELECT|BUTTON|A)$/.test(e.target.tagName)) return;
    startAudio();
    var k = pcKey(e);
    if (!k) return;
    e.preventDefault();
    k.time = e.timeStamp;
    queue(k);
  }
  function pointer(e, kind, down) {
    var r = canvas.getBoundingClientRect();
    queue({kind: kind, a: Math.floor(e.clientX - r.left), b: Math.floor(e.clientY - r.top),
           c: Math.max(1, Math.round(r.width)), d: Math.max(1, Math.round(r.height)),
           e: e.button === 2 ? 1 : 0, f: down ? 1 : 0});
  }
  brk.attach = function (c) {
    canvas = c;
    ctx = canvas.getContext("2d", {alpha: false});
    document.addEventListener("keydown", onKey, true);
    canvas.addEventListener("pointermove", function (e) { pointer(e, 4, false); });
    canvas.addEventListener("pointerdown", function (e) {
      startAudio();
      try { canvas.setPointerCapture(e.pointerId); } catch (x) {}
      e.preventDefault();
      pointer(e, 5, true);
    });
    canvas.addEventListener("pointerup", function (e) { pointer(e, 5, false); });
    canvas.addEventListener("pointercancel", function (e) { pointer(e, 5, false); });
    canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });
    window.addEventListener("resize", brk.layout);
    document.addEventListener("fullscreenchange", brk.layout);
  };

  // ---- the picture ----------------------------------------------------------------------
  // 4:3 at the largest whole number of device pixels per picture pixel that fits the stage
  // (smaller stages: whatever fits), crisp.
  brk.layout = function () {
    if (!canvas || !canvas.width) return;
    var stage = canvas.parentElement;
    var dpr = window.devicePixelRatio || 1;
    var baseW = canvas.width <= 320 ? 640 : canvas.width, baseH = baseW * 3 / 4;
    var availW = stage.clientWidth * dpr, availH = stage.clientHeight * dpr;
    var fit = Math.min(availW / baseW, availH / baseH);
    var s = fit >= 1 ? Math.floor(fit) : fit;
    canvas.style.width = (baseW * s / dpr) + "px";
    canvas.style.height = (baseH * s / dpr) + "px";
    placeCursor();
  };
  brk.present = function (pixels, w, h, first, last, border, pointerShown) {
    if (!canvas) return;
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      image = null;
      brk.layout();
    }
    if (last > first) {
      if (!image || image.width !== w || image.height !== h) image = ctx.createImageData(w, h);
      image.data.set(pixels.subarray(first * w * 4, last * w * 4), first * w * 4);
      ctx.putImageData(image, 0, 0, 0, first, w, last - first);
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
  // The text cursor: a one-pixel animated GIF over the canvas in the cell's foreground
  // colour, on and off 8 frames of 60 Hz each (13, 14, 13, 14, 13 and 13 hundredths of a
  // second: 0.8 s for three blinks). The browser's compositor runs an image's animation by
  // itself, so neither the canvas nor the page's script does anything for a blink.
  var cursorBox = null, cursorAt = null, cursorColour = -1, blinkImages = {};
  function blinkImage(colour) {
    if (blinkImages[colour]) return blinkImages[colour];
    var gif = [0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 1, 0, 1, 0, 0x80, 0, 0,
               colour >> 16 & 255, colour >> 8 & 255, colour & 255, 0, 0, 0,
               0x21, 0xFF, 11, 0x4E, 0x45, 0x54, 0x53, 0x43, 0x41, 0x50, 0x45, 0x32, 0x2E, 0x30,
               3, 1, 0, 0, 0];  // NETSCAPE2.0: loop for ever
    [13, 14, 13, 14, 13, 13].forEach(function (delay, i) {
      // Each frame restores the background (disposal 2); index 1 is transparent. The one
      // pixel is clear code 4, the colour's index, end code 5, in 3-bit codes.
      var index = i % 2;
      gif.push(0x21, 0xF9, 4, 0x09, delay, 0, 1, 0,
               0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,
               2, 2, (4 | index << 3 | 5 << 6) & 255, (4 | index << 3 | 5 << 6) >> 8, 0);
    });
    gif.push(0x3B);
    var url = "data:image/gif;base64," + btoa(String.fromCharCode.apply(null, gif));
    blinkImages[colour] = url;
    return url;
  }
  brk.cursor = function (x, y, w, h, colour, width, height) {
    if (!canvas) return;
    if (!cursorBox) {
      cursorBox = document.createElement("img");
      cursorBox.alt = "";
      cursorBox.style.position = "absolute";
      cursorBox.style.pointerEvents = "none";
      cursorBox.style.imageRendering = "pixelated";
      document.body.appendChild(cursorBox);
    }
    cursorAt = w > 0 ? {x: x, y: y, w: w, h: h, width: width, height: height} : null;
    cursorBox.style.display = w > 0 ? "block" : "none";
    if (w > 0 && colour !== cursorColour) {
      cursorColour = colour;
      cursorBox.src = blinkImage(colour);
    }
    placeCursor();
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
  var saving = false, printedSize = -1;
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
  // Keeps the folder in the browser's storage (IndexedDB) when it changed: a look at the
  // in-memory folder is cheap, a store of it is not, so a waiting page stores nothing.
  var storedFolder = "";
  brk.saveFiles = function () {
    var files = brk.files();
    var printed = files.filter(function (f) { return f.name === "PRINTED.TXT"; });
    var size = printed.length ? printed[0].size : -1;
    if (size !== printedSize) {
      if (printedSize >= 0 || size > 0) hooks("printed")(size);
      printedSize = size;
    }
    var stamp = files.map(function (f) { return f.name + ":" + f.size + ":" + f.time; }).join("/");
    if (stamp === storedFolder || saving) return;
    hooks("files")(files);
    saving = true;
    FS.syncfs(false, function () {
      saving = false;
      storedFolder = stamp;
    });
  };
  setInterval(function () { if (brk.running) brk.saveFiles(); }, 2000);
  window.addEventListener("pagehide", function () { brk.saveFiles(); });

  brk.started = function (name) {
    brk.current = name;
    hooks("started")(name);
  };
  brk.programEnded = function (name, code) {
    brk.lastEnded = {name: name, code: code};
    brk.saveFiles();
    hooks("ended")(name, code);
  };
  brk.message = function (text) {
    console.log(text);
    hooks("message")(text);
  };

  // Before main: the folder from the browser's storage, the package files put in afresh.
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir(folder);
    var storage = true;
    try { FS.mount(IDBFS, {}, folder); } catch (e) { storage = false; }
    addRunDependency("brakemoor-files");
    var seed = function () {
      packageFiles.forEach(function (name) {
        FS.writeFile(folder + "/" + name, FS.readFile("/package/" + name));
      });
      FS.chdir(folder);
      removeRunDependency("brakemoor-files");
    };
    if (storage) FS.syncfs(true, function () { seed(); }); else seed();
  });
  return brk;
})();
