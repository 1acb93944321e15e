// Runs the demo module on the canvas, hands it the keyboard and the controls under the
// picture (play/pause, the timeline slider over the scenes, the time and scene, full screen,
// a screenshot), follows a link's moment (#t=1:02.5 or #tick=1139) and keeps the link on the
// moment on show, and shows how the run ended. A worker with its own instance of the module
// saves the states the seeks start from while the page's run plays from its first picture.
// A test reads window.vortexState ("running", "stopped", "ended" or "failed"),
// window.vortexStopped (true once a ?stop= run has left its screen on the canvas),
// window.vortexTick() (the tick in progress), window.vortexPaused(), and the times of the
// first picture and of each landing in window.vortexTimes.
'use strict';

(() => {
  const canvas = document.getElementById('screen');
  const player = document.getElementById('player');
  const stage = document.getElementById('stage');
  const over = document.getElementById('over');
  const message = document.getElementById('message');
  const again = document.getElementById('again');
  const againAt = document.getElementById('again-at');
  // What the query asks for, as the module reads it (the one reading of the query: the last
  // value of a key counts, percent-decoded): set once the module is up.
  let wantsStop = false;
  // The virtual clock plays the whole run as it is, without controls.
  let virtualClock = false;
  const controls = document.getElementById('controls');
  const timeline = document.getElementById('timeline');
  const track = timeline.querySelector('.track');
  const played = timeline.querySelector('.played');
  const knob = timeline.querySelector('.knob');
  const hover = document.getElementById('hover');
  const status = document.getElementById('status');
  const play = document.getElementById('play');
  const full = document.getElementById('full');
  const keys = document.getElementById('keys');
  const help = document.getElementById('help');
  // The module of the run in progress, once its runtime is up and its functions can be called.
  let module = null;

  // Times on the page's clock (performance.now()): the first picture of the run, and each
  // landing of a seek (the tick and when).
  const times = { start: 0, firstPicture: 0, landings: [], statesDone: 0 };
  window.vortexTimes = times;

  // Bits of the modifier mask the module expects: Shift, Ctrl, Alt, Scroll, Num, Caps Lock.
  function modifierMask(event) {
    const lock = (name) => (event.getModifierState && event.getModifierState(name)) || false;
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
           (lock('ScrollLock') ? 8 : 0) | (lock('NumLock') ? 16 : 0) | (lock('CapsLock') ? 32 : 0);
  }

  // Hands the module a key event; the player's keys act there. Returns what the page is to do.
  function sendKey(event, pressed) {
    if (!module || window.vortexState !== 'running') return;
    putBytes(module._vortex_key_code_buffer(), module._vortex_key_code_size(), event.code || '');
    // The key's character (or name), for the letter keys: q where the layout prints it, and
    // no other letter for q.
    putText(event.key || '');
    const result = module._vortex_key_event(pressed ? 1 : 0, event.repeat ? 1 : 0,
                                            modifierMask(event));
    // A key the player or the trap took is kept from the browser.
    if (result) event.preventDefault();
    if (result === 2) toggleFullScreen();
    if (result === 3) saveScreenshot();
    if (result === 4 && pressed) setKeyMap(keyMap.hidden);
    if (result === 5) nextLook();
  }

  window.addEventListener('keydown', (event) => {
    showControlsAwhile();
    // Tab moves between the controls; it is the browser's, not the demo's.
    if (event.code === 'Tab') return;
    // Escape leaves full screen first; only outside it does it reach the demo.
    if (event.code === 'Escape' && document.fullscreenElement) {
      event.preventDefault();
      document.exitFullscreen();
      return;
    }
    // A focused button keeps Enter for itself; Space pauses wherever the focus is, as in a
    // media player (kept from the button, press and release).
    if (event.code === 'Enter' && document.activeElement &&
        document.activeElement.tagName === 'BUTTON') return;
    sendKey(event, true);
  });
  window.addEventListener('keyup', (event) => sendKey(event, false));

  // --- The keys over the picture (? or F1): the player's key help, the window's rows. -------
  const keyMap = document.getElementById('keymap');
  function fillKeyMap() {
    const list = keyMap.querySelector('.list');
    if (list.rows.length) return;
    for (let row = 0; row < module._vortex_key_help_rows(); ++row) {
      const line = list.insertRow();
      const keysCell = document.createElement('th');
      keysCell.textContent = text(module._vortex_key_help_keys(row));
      line.appendChild(keysCell);
      line.insertCell().textContent = text(module._vortex_key_help_effect(row));
    }
  }
  function setKeyMap(shown) {
    if (shown) fillKeyMap();
    keyMap.hidden = !shown;
    if (shown) placeOverPicture(keyMap);
  }
  keyMap.addEventListener('click', () => setKeyMap(false));

  // What lies over the picture (the keys, the pause mark) is placed on the picture's box.
  function placeOverPicture(element) {
    const picture = canvas.getBoundingClientRect();
    const box = stage.getBoundingClientRect();
    Object.assign(element.style, {
      left: (picture.left - box.left) + 'px', top: (picture.top - box.top) + 'px',
      width: picture.width + 'px', height: picture.height + 'px',
    });
  }

  // While paused a small mark with the time stays in the picture's corner (the display's
  // message fades; this does not).
  const pauseMark = document.getElementById('pause-mark');
  function showPauseMark(paused, tick) {
    pauseMark.hidden = !paused;
    if (!paused) return;
    placeOverPicture(pauseMark);
    pauseMark.querySelector('.mark').textContent = text(module._vortex_pause_mark_text(tick));
  }

  // The module's text: a C string (UTF-8) at the address.
  const utf8 = new TextDecoder();
  function text(address) {
    const heap = module.HEAPU8;
    let end = address;
    while (heap[end]) ++end;
    return utf8.decode(heap.subarray(address, end));
  }

  // Hands the module a text, in UTF-8 and NUL-terminated, in a buffer of size bytes (a text
  // that does not fit is not handed over: an empty one is).
  const encoder = new TextEncoder();
  function putBytes(buffer, size, words) {
    const bytes = encoder.encode(words);
    const fits = bytes.length < size;
    if (fits) module.HEAPU8.set(bytes, buffer);
    module.HEAPU8[buffer + (fits ? bytes.length : 0)] = 0;
  }
  function putText(words) {
    putBytes(module._vortex_text_buffer(), module._vortex_text_size(), words);
  }
  // The value of a key of the page's query as the module reads it; null when it is not there.
  function queryValue(key) {
    putText(key);
    const value = module._vortex_query_value();
    return value ? text(value) : null;
  }

  // The tick a link's fragment names, or -1.
  function linkTick(fragment) {
    if (!module) return -1;
    putText(fragment);
    return module._vortex_link_tick();
  }

  // --- The saved states, from the worker, handed to every run's module. -------------------
  const saved = { states: [], end: 0 };
  function giveState(target, bytes) {
    if (bytes.length !== target._vortex_state_size()) return;
    target.HEAPU8.set(bytes, target._vortex_state_buffer());
    target._vortex_add_state();
  }
  let worker = null;
  function startWorker() {
    if (typeof Worker === 'undefined') return;
    let started;
    try {
      started = new Worker('vortex_states.js');
    } catch (error) {
      workerFailed = true;
      return;
    }
    worker = started;
    const stop = () => {
      started.terminate();
      if (worker === started) worker = null;
    };
    started.onmessage = (event) => {
      if (worker !== started) return;
      if (event.data.state) {
        saved.states.push(event.data.state);
        if (module) giveState(module, event.data.state);
      } else if (event.data.end) {
        saved.end = event.data.end;
        times.statesDone = performance.now();
        if (module) module._vortex_states_done(saved.end);
        stop();
      }
    };
    // Without a worker (blocked, or failed) the page's own instance saves them once it plays,
    // holding the page up for as long.
    started.onerror = (event) => {
      event.preventDefault();
      if (worker !== started) return;
      stop();
      workerFailed = true;
      if (module && !virtualClock) setTimeout(() => recordHere(module), 0);
    };
  }
  let workerFailed = false;
  function recordHere(target) {
    if (saved.end || target !== module) return;
    target.onSavedState = (bytes) => {
      saved.states.push(bytes);
      giveState(target, bytes);
    };
    target.onStatesDone = (end) => {
      saved.end = end;
      times.statesDone = performance.now();
      target._vortex_states_done(end);
    };
    target._vortex_record_states();
  }

  // --- The timeline: a slider over the run, the scenes marked where they begin. -----------
  let runEnd = 0;
  let marked = false;
  const sceneNames = [];
  function sceneName(scene) { return sceneNames[scene - 1] || ''; }
  function clockText(tick) { return text(module._vortex_clock_text(tick)); }

  function drawMarks() {
    timeline.querySelectorAll('.mark, .name').forEach((element) => element.remove());
    const count = module._vortex_scene_count();
    for (let scene = 1; scene <= count; ++scene) {
      const start = module._vortex_scene_start(scene);
      const at = (100 * start / runEnd) + '%';
      if (scene > 1) {
        const mark = document.createElement('div');
        mark.className = 'mark';
        mark.style.left = at;
        timeline.appendChild(mark);
      }
      const name = document.createElement('div');
      name.className = 'name';
      name.dataset.at = at;
      name.dataset.start = String(start / runEnd);
      name.textContent = sceneName(scene);
      timeline.appendChild(name);
    }
    marked = true;
    fitNames();
  }

  // Each name at its scene's start, in the first of two rows where it does not run into the
  // name before it (the last kept inside the timeline); a name with no room is shown on hover.
  function fitNames() {
    const width = track.getBoundingClientRect().width;
    const rowEnds = [-Infinity, -Infinity];
    timeline.querySelectorAll('.name').forEach((name) => {
      name.classList.remove('short');
      name.style.left = name.dataset.at;
      const size = name.getBoundingClientRect().width;
      const left = Math.min(Number(name.dataset.start) * width, width - size);
      const row = rowEnds.findIndex((end) => left >= end + 4);
      if (row < 0) {
        name.classList.add('short');
        return;
      }
      rowEnds[row] = left + size;
      name.style.left = left + 'px';
      name.style.setProperty('--row', String(row));
    });
  }
  new ResizeObserver(() => { if (marked) fitNames(); }).observe(timeline);

  // "torus, 0:31 of 1:43".
  function positionText(tick) {
    return sceneName(module._vortex_scene_at(tick)) + ', ' + clockText(tick) + ' of ' +
           clockText(runEnd);
  }

  // --- The monitor's look: where it shows (crt, or auto on a picture 1200 device pixels tall
  // or more), the module's picture of the screen in it at the picture's size in device pixels
  // on a canvas of its own over the picture, made again when the picture or the size changes.
  const lookLayer = document.createElement('canvas');
  lookLayer.id = 'look';
  lookLayer.setAttribute('aria-hidden', 'true');
  Object.assign(lookLayer.style, { position: 'absolute', pointerEvents: 'none', display: 'none' });
  canvas.after(lookLayer);
  const lookButton = document.getElementById('look-button');
  const lookNames = ['auto', 'crt', 'sharp'];
  let look = 0;  // the module's numbering: 0 auto, 1 crt, 2 sharp
  let pictures = 0;  // pictures drawn so far
  let lookDrawn = '';
  function lookHeight() {
    return Math.round(canvas.getBoundingClientRect().height * (window.devicePixelRatio || 1));
  }
  function showLook() {
    const picture = canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const width = Math.round(picture.width * ratio);
    const height = Math.round(picture.height * ratio);
    const crt = width > 0 && height > 0 && module._vortex_shows_crt(look, height) === 1;
    const label = 'Look: ' + lookNames[look] + (look === 0 ? (crt ? ' (crt)' : ' (sharp)') : '');
    if (lookButton.getAttribute('aria-label') !== label) {
      lookButton.setAttribute('aria-label', label);
      lookButton.textContent = lookNames[look];
    }
    lookLayer.style.display = crt ? 'block' : 'none';
    if (!crt) {
      lookDrawn = '';
      return;
    }
    const version = pictures + ' ' + width + 'x' + height;
    if (version !== lookDrawn) {
      lookDrawn = version;
      const rgba = module._vortex_look_rgba(width, height);
      if (!rgba) return;
      lookLayer.width = width;
      lookLayer.height = height;
      const pixels = new Uint8ClampedArray(module.HEAPU8.buffer, rgba, width * height * 4).slice();
      lookLayer.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
    }
    const box = stage.getBoundingClientRect();
    Object.assign(lookLayer.style, { left: (picture.left - box.left) + 'px',
                                     top: (picture.top - box.top) + 'px',
                                     width: picture.width + 'px', height: picture.height + 'px' });
  }
  function nextLook() {
    if (!module) return;
    look = module._vortex_next_look(look);
    showLook();
    module._vortex_note_look(look, module._vortex_shows_crt(look, lookHeight()));
  }
  lookButton.addEventListener('click', nextLook);

  // --- The on-screen display: the module's layer, at the picture's size in device pixels, laid
  // over the picture's top-left corner on a canvas of its own (never the picture's). ---------
  const osd = document.createElement('canvas');
  osd.id = 'osd';
  osd.setAttribute('aria-hidden', 'true');
  Object.assign(osd.style, { position: 'absolute', pointerEvents: 'none', opacity: '0',
                             imageRendering: 'pixelated' });
  stage.appendChild(osd);
  let osdDrawn = '';
  function showOsd() {
    const opacity = module._vortex_osd_opacity();
    osd.style.opacity = String(Math.round(opacity * 32) / 32);
    if (opacity <= 0) return;
    const picture = canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const width = Math.round(picture.width * ratio);
    const height = Math.round(picture.height * ratio);
    const version = module._vortex_osd_version() + ' ' + width + 'x' + height;
    if (version !== osdDrawn) {
      osdDrawn = version;
      const rgba = module._vortex_osd_layer(width, height);
      const w = module._vortex_osd_width();
      const h = module._vortex_osd_height();
      osd.width = w;
      osd.height = h;
      osd.style.width = (w / ratio) + 'px';
      osd.style.height = (h / ratio) + 'px';
      const pixels = new Uint8ClampedArray(module.HEAPU8.buffer, rgba, w * h * 4).slice();
      osd.getContext('2d').putImageData(new ImageData(pixels, w, h), 0, 0);
    }
    const margin = module._vortex_osd_margin() / ratio;
    const box = stage.getBoundingClientRect();
    osd.style.left = (picture.left - box.left + margin) + 'px';
    osd.style.top = (picture.top - box.top + margin) + 'px';
  }

  let shownStatus = '';
  let shownTick = -1;
  let seenLandings = 0;
  function showStatus() {
    if (module) showLook();
    if (module && window.vortexState === 'running' && !virtualClock) {
      if (!runEnd) runEnd = module._vortex_run_end();
      if (!marked) drawMarks();
      const tick = module._vortex_tick();
      const paused = module._vortex_paused() === 1;
      if (tick !== shownTick) {
        shownTick = tick;
        const fraction = Math.min(1, tick / runEnd);
        played.style.width = (100 * fraction) + '%';
        knob.style.left = (100 * fraction) + '%';
        timeline.setAttribute('aria-valuemax', String(runEnd));
        timeline.setAttribute('aria-valuenow', String(Math.min(tick, runEnd)));
        timeline.setAttribute('aria-valuetext', positionText(tick));
      }
      const now = text(module._vortex_status());
      if (now !== shownStatus) {
        shownStatus = now;
        status.textContent = now;
        document.title = text(module._vortex_title());
      }
      const label = paused ? 'Play' : 'Pause';
      if (play.getAttribute('aria-label') !== label) {
        play.setAttribute('aria-label', label);
        play.title = label + ' (Space)';
        play.querySelector('.word').textContent = label;
        play.querySelector('.pause').toggleAttribute('hidden', paused);
        play.querySelector('.play').toggleAttribute('hidden', !paused);
        player.classList.toggle('paused', paused);
      }
      followLandings();
      showOsd();
      showPauseMark(paused, tick);
      if (!keyMap.hidden) placeOverPicture(keyMap);
      mediaSession.follow(tick, paused, runEnd);
    }
    requestAnimationFrame(showStatus);
  }
  requestAnimationFrame(showStatus);

  // The system's media controls (media_session.js).
  const mediaSession = window.vortexMediaSession({
    running: () => module && window.vortexState === 'running' && !virtualClock,
    module: () => module,
    sceneName: (tick) => sceneName(module._vortex_scene_at(tick)),
    togglePause: () => togglePause(),
    command: (name) => {
      putText(name);
      module._vortex_command();
    },
    seek: (tick) => seek(tick),
  });

  // The link names the moment on show after every seek, however it was asked for (the
  // timeline, the keys), replacing the page's entry in the history rather than adding one.
  // A seek the link itself asked for leaves the link as it was written.
  let linkSeeks = 0;
  function followLandings() {
    while (seenLandings < times.landings.length) {
      const landing = times.landings[seenLandings++];
      if (seenLandings === 1) continue;  // the run's start
      if (linkSeeks > 0) {
        --linkSeeks;
        continue;
      }
      history.replaceState(null, '', '#t=' + text(module._vortex_moment_text(landing.tick)));
    }
  }

  // The tick under the pointer: the timeline spans the run, tick 0 to its end.
  function tickAt(clientX) {
    const box = track.getBoundingClientRect();
    const fraction = Math.min(1, Math.max(0, (clientX - box.left) / box.width));
    return Math.min(runEnd - 1, Math.round(fraction * runEnd));
  }
  function seek(tick) {
    if (!module || !runEnd || window.vortexState !== 'running') return;
    module._vortex_seek(Math.max(0, Math.min(runEnd - 1, tick)));
  }
  let dragging = false;
  let lastSeek = -1;
  function seekFromPointer(event) {
    const tick = tickAt(event.clientX);
    if (tick === lastSeek) return;
    lastSeek = tick;
    seek(tick);
  }
  function showHover(event) {
    if (!module || !runEnd) return;
    const tick = tickAt(event.clientX);
    hover.textContent = sceneName(module._vortex_scene_at(tick)) + ' ' + clockText(tick);
    hover.hidden = false;
    // Kept inside the timeline, so inside the window.
    const box = timeline.getBoundingClientRect();
    const half = hover.getBoundingClientRect().width / 2;
    const x = Math.min(box.width - half, Math.max(half, event.clientX - box.left));
    hover.style.left = x + 'px';
  }
  timeline.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    dragging = true;
    lastSeek = -1;
    timeline.setPointerCapture(event.pointerId);
    seekFromPointer(event);
    showHover(event);
  });
  timeline.addEventListener('pointermove', (event) => {
    if (dragging) seekFromPointer(event);
    showHover(event);
  });
  const endDrag = (event) => {
    dragging = false;
    if (event.pointerType !== 'mouse') hover.hidden = true;
  };
  timeline.addEventListener('pointerup', endDrag);
  timeline.addEventListener('pointercancel', endDrag);
  timeline.addEventListener('pointerleave', () => { if (!dragging) hover.hidden = true; });

  // Focused, the slider takes the arrows (5 s), Page Up and Page Down (the next and previous
  // scene), Home and End (the first and last tick); the rest of the keys are the page's.
  const sliderCommands = { ArrowLeft: 'back', ArrowDown: 'back', ArrowRight: 'forward', ArrowUp: 'forward',
                           PageUp: 'next_scene', PageDown: 'previous_scene', Home: 'start' };
  timeline.addEventListener('keydown', (event) => {
    if (!module || event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.code === 'End') {
      seek(runEnd - 1);
    } else if (sliderCommands[event.code]) {
      putText(sliderCommands[event.code]);
      module._vortex_command();
    } else {
      return;
    }
    event.preventDefault();
    event.stopPropagation();
  });

  // A link's moment given while the page is open seeks there.
  window.addEventListener('hashchange', () => {
    const tick = linkTick(location.hash);
    if (tick < 0 || !module || window.vortexState !== 'running') return;
    linkMoment = location.hash;
    ++linkSeeks;
    module._vortex_seek(tick);
  });

  // --- Buttons, the picture, touch. ----------------------------------------------------------
  function togglePause() { if (module && window.vortexState === 'running') module._vortex_toggle_pause(); }
  play.addEventListener('click', togglePause);
  // A click or a tap on the picture pauses or plays; a double one switches full screen.
  canvas.addEventListener('click', togglePause);
  let lastPointer = 'mouse';
  let lastTap = { at: -Infinity, x: 0, y: 0 };
  canvas.addEventListener('pointerup', (event) => {
    lastPointer = event.pointerType;
    if (event.pointerType !== 'touch') return;
    const near = Math.hypot(event.clientX - lastTap.x, event.clientY - lastTap.y) < 40;
    if (event.timeStamp - lastTap.at < 400 && near) {
      lastTap.at = -Infinity;
      toggleFullScreen();
    } else {
      lastTap = { at: event.timeStamp, x: event.clientX, y: event.clientY };
    }
  });
  canvas.addEventListener('dblclick', (event) => {
    event.preventDefault();
    if (lastPointer !== 'touch') toggleFullScreen();
  });
  full.addEventListener('click', toggleFullScreen);
  document.getElementById('shot').addEventListener('click', () => saveScreenshot());
  keys.addEventListener('click', () => setHelp(help.hidden));
  function setHelp(shown) {
    help.hidden = !shown;
    keys.setAttribute('aria-expanded', String(shown));
  }
  // The key help shows where there is room for it.
  setHelp(matchMedia('(min-width: 700px) and (min-height: 560px)').matches);

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (player.requestFullscreen) player.requestFullscreen().catch(() => {});
  }
  // In full screen the controls show while the pointer moves or a key is pressed, and hide a
  // moment later (unless the pointer rests on them or the run is paused).
  let idleTimer = 0;
  let overControls = false;
  function showControlsAwhile() {
    player.classList.remove('idle');
    clearTimeout(idleTimer);
    idleTimer = setTimeout(() => {
      if (document.fullscreenElement && !overControls && !player.classList.contains('paused')) {
        player.classList.add('idle');
      }
    }, 2500);
  }
  player.addEventListener('pointermove', showControlsAwhile);
  player.addEventListener('pointerdown', showControlsAwhile);
  controls.addEventListener('pointerenter', () => { overControls = true; });
  controls.addEventListener('pointerleave', () => { overControls = false; });
  document.addEventListener('fullscreenchange', () => {
    const on = document.fullscreenElement === player;
    full.setAttribute('aria-pressed', String(on));
    full.setAttribute('aria-label', on ? 'Exit full screen' : 'Full screen');
    full.querySelector('.word').textContent = on ? 'Exit full screen' : 'Full screen';
    if (on) setHelp(false);
    showControlsAwhile();
    if (module && window.vortexState === 'running') module._vortex_note_fullscreen(on ? 1 : 0);
  });

  // --- The screenshot: F12's file, byte for byte. -------------------------------------------
  // The module gives the rows of the picture on show, the page compresses them with zlib's
  // deflate (pako), and the module wraps them as the window's PNG writer does.
  function screenshotFile() {
    const rows = module._vortex_shot_rows();
    const rowBytes = module.HEAPU8.slice(rows, rows + module._vortex_shot_rows_size());
    const tick = module._vortex_shot_tick();
    const compressed = pako.deflate(rowBytes);
    const into = module._vortex_shot_buffer(compressed.length);
    module.HEAPU8.set(compressed, into);
    const file = module._vortex_shot_file();
    const bytes = module.HEAPU8.slice(file, file + module._vortex_shot_file_size());
    return { name: 'vortex-tick-' + String(tick).padStart(6, '0') + '.png', bytes };
  }
  function saveScreenshot() {
    if (!module || window.vortexState !== 'running') return;
    const shot = screenshotFile();
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([shot.bytes], { type: 'image/png' }));
    link.download = shot.name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    putText(shot.name);
    module._vortex_note_screenshot();
  }

  // --- The end of a run, and the next. ---------------------------------------------------------
  // The moment the page's link named, for "Play from 1:02.5".
  let linkMoment = location.hash;

  function showOver(words, snapshot) {
    message.textContent = words;
    over.classList.toggle('snapshot', snapshot);
    const tick = snapshot ? -1 : linkTick(linkMoment);
    againAt.hidden = !(tick > 0);
    if (tick > 0) {
      againAt.textContent = 'Play from ' + text(module._vortex_moment_text(tick));
      againAt.dataset.tick = String(tick);
    }
    over.hidden = false;
    if (!snapshot) again.focus();
  }

  // The display goes back to the state before the run: an empty screen.
  function clearCanvas() {
    canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
  }

  function runOver(kind, tick, words) {
    window.vortexState = kind;
    setKeyMap(false);
    pauseMark.hidden = true;
    mediaSession.end();
    controls.hidden = true;
    document.title = 'vortex \u2013 ' + kind;
    if (kind === 'stopped' || (wantsStop && kind === 'ended')) {
      window.vortexStopped = true;
      document.title = 'stopped';
      showOver(kind === 'ended' ? 'The demo has ended (tick ' + tick + ').'
                                : 'Stopped at tick ' + tick + ' (virtual clock).', true);
    } else if (kind === 'ended') {
      clearCanvas();
      showOver('The demo has ended.', false);
    } else {
      showOver(words || 'The demo stopped with an error.', false);
    }
  }

  // Plays a run from the moment the fragment names (the start for none).
  function start(fragment) {
    over.hidden = true;
    window.vortexState = 'running';
    window.vortexStopped = false;
    document.title = 'vortex';
    clearCanvas();
    module = null;
    runEnd = 0;
    marked = false;
    shownStatus = '';
    shownTick = -1;
    times.start = performance.now();
    times.firstPicture = 0;
    times.landings = [];
    seenLandings = 0;
    linkSeeks = 0;
    controls.hidden = true;
    const starting = {
      canvas,
      arguments: [fragment],
      onRuntimeInitialized: () => {
        module = starting;
        // The query, read once by the module; the run (its main, next) goes by the same.
        const querySize = encoder.encode(location.search).length + 1;
        putBytes(starting._vortex_query_buffer(querySize), querySize, location.search);
        starting._vortex_read_query();
        virtualClock = starting._vortex_query_virtual() === 1;
        look = starting._vortex_query_look();
        wantsStop = starting._vortex_query_stop() >= 0;
        document.body.classList.toggle('bare', virtualClock);
        controls.hidden = virtualClock;
        // The virtual clock seeks nowhere; a query that fails ends the run before it starts.
        if ((virtualClock || text(starting._vortex_query_error())) && worker) {
          worker.terminate();
          worker = null;
        }
        for (let scene = 1; scene <= starting._vortex_scene_count(); ++scene) {
          sceneNames[scene - 1] = text(starting._vortex_scene_name(scene));
        }
        saved.states.forEach((bytes) => giveState(starting, bytes));
        if (saved.end) starting._vortex_states_done(saved.end);
        else if (workerFailed && !virtualClock) setTimeout(() => recordHere(starting), 0);
      },
      onPicture: () => {
        ++pictures;
        if (!times.firstPicture) times.firstPicture = performance.now();
      },
      onLanding: (tick) => times.landings.push({ tick, at: performance.now() }),
      onRunOver: runOver,
      print: (line) => console.log(line),
      printErr: (line) => console.error(line),
    };
    createVortex(starting).catch((error) => runOver('failed', 0, 'vortex: ' + error));
  }

  window.vortexTick = () => (module ? module._vortex_tick() : 0);
  window.vortexPaused = () => (module ? module._vortex_paused() === 1 : false);
  window.vortexRunEnd = () => runEnd;
  window.vortexModule = () => module;
  window.vortexLinkFollowed = () => seenLandings === times.landings.length;
  window.vortexStatesComplete = () => (module ? module._vortex_states_complete() === 1 : false);
  window.vortexLinkTick = (fragment) => linkTick(fragment);
  window.vortexScreenshot = () => screenshotFile();
  window.vortexQueryValue = (key) => (module ? queryValue(key) : null);
  window.vortexVirtualClock = () => virtualClock;
  // The look's canvas as it shows over the picture, its size and the SHA-256 of its RGBA bytes
  // in hexadecimal; null when the picture is sharp.
  window.vortexLookDigest = async () => {
    if (lookLayer.style.display === 'none') return null;
    const { width, height } = lookLayer;
    const rgba = lookLayer.getContext('2d').getImageData(0, 0, width, height).data;
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', rgba));
    return { width, height, sha256: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('') };
  };
  // "Play again" plays from the start; "Play from" from the moment the link named.
  again.addEventListener('click', () => {
    history.replaceState(null, '', location.pathname + location.search);
    start('');
  });
  againAt.addEventListener('click', () => {
    const tick = againAt.dataset.tick;
    history.replaceState(null, '', linkMoment);
    start('#tick=' + tick);
  });
  // Opened from disk the browser lets the page load neither its module nor its worker: it says
  // how to serve it instead.
  if (location.protocol === 'file:') {
    controls.hidden = true;
    window.vortexState = 'failed';
    message.textContent = 'Opened from a file, the page cannot load its module: serve its folder, ' +
                          'e.g. python3 -m http.server -d web/dist 8000, and open http://localhost:8000/';
    over.querySelector('.choices').hidden = true;
    over.hidden = false;
    return;
  }
  // The service worker keeps the page and its module, so that it plays offline once loaded and
  // can be installed (manifest.webmanifest).
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('service_worker.js').catch(() => {});
  }
  startWorker();
  start(location.hash);
})();
