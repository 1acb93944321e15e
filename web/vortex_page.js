// Runs the demo module on the canvas, hands it the keyboard and the controls under the
// picture (play/pause, a timeline of the scenes that seeks, the time and scene, full screen,
// a screenshot), follows a link's moment (#t=1:02.5 or #tick=1139), and shows how the run
// ended. A test reads window.vortexState ("running", "stopped", "ended" or "failed"),
// window.vortexStopped (true once a ?stop= run has left its screen on the canvas),
// window.vortexTick() (the tick in progress) and window.vortexPaused().
'use strict';

(() => {
  const canvas = document.getElementById('screen');
  const over = document.getElementById('over');
  const message = document.getElementById('message');
  const again = document.getElementById('again');
  const query = new URLSearchParams(location.search);
  const wantsStop = query.has('stop');
  // The virtual clock plays the whole run as it is, without controls.
  const virtualClock = wantsStop || ['', '1', 'true', 'yes'].includes(query.get('virtual'));
  const controls = document.getElementById('controls');
  const timeline = document.getElementById('timeline');
  const played = timeline.querySelector('.played');
  const status = document.getElementById('status');
  const play = document.getElementById('play');
  document.body.classList.toggle('bare', virtualClock);
  // The module of the run in progress, once its runtime is up and its functions can be called.
  let module = null;

  // Bits of the modifier mask the module expects: Shift, Ctrl, Alt, Scroll, Num, Caps Lock.
  function modifierMask(event) {
    const lock = (name) => (event.getModifierState && event.getModifierState(name)) || false;
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
           (lock('ScrollLock') ? 8 : 0) | (lock('NumLock') ? 16 : 0) | (lock('CapsLock') ? 32 : 0);
  }

  function sendKey(event, pressed) {
    if (!module || window.vortexState !== 'running') return;
    const buffer = module._vortex_key_code_buffer();
    const size = module._vortex_key_code_size();
    const code = event.code || '';
    const heap = module.HEAPU8;
    let i = 0;
    for (; i < code.length && i < size - 1; ++i) heap[buffer + i] = code.charCodeAt(i) & 0x7f;
    heap[buffer + i] = 0;
    const trapped = module._vortex_key_event(pressed ? 1 : 0, event.repeat ? 1 : 0,
                                             modifierMask(event));
    // A trapped key is consumed, as the trap takes it from the keyboard.
    if (trapped) event.preventDefault();
  }

  window.addEventListener('keydown', (event) => {
    if (event.code === 'F12' && !event.repeat && module && window.vortexState === 'running') {
      event.preventDefault();
      saveScreenshot();
      return;
    }
    sendKey(event, true);
  });
  window.addEventListener('keyup', (event) => sendKey(event, false));

  // The module's text: a C string at the address.
  function text(address) {
    const heap = module.HEAPU8;
    let end = address;
    while (heap[end]) ++end;
    return String.fromCharCode.apply(null, heap.subarray(address, end));
  }

  // The tick a link's fragment names, or -1.
  function linkTick(fragment) {
    if (!module) return -1;
    const buffer = module._vortex_text_buffer();
    const size = module._vortex_text_size();
    const heap = module.HEAPU8;
    let i = 0;
    for (; i < fragment.length && i < size - 1; ++i) heap[buffer + i] = fragment.charCodeAt(i) & 0x7f;
    heap[buffer + i] = 0;
    return module._vortex_link_tick();
  }

  // The timeline: the scenes marked where they begin, once the run knows them.
  let runEnd = 0;
  function drawMarks() {
    runEnd = module._vortex_run_end();
    if (!runEnd) return false;
    timeline.querySelectorAll('.mark').forEach((mark) => mark.remove());
    const count = module._vortex_scene_count();
    for (let scene = 1; scene <= count; ++scene) {
      const start = module._vortex_scene_start(scene);
      const end = scene < count ? module._vortex_scene_start(scene + 1) : runEnd;
      const mark = document.createElement('div');
      mark.className = 'mark';
      mark.style.left = (100 * start / runEnd) + '%';
      const name = document.createElement('span');
      name.textContent = text(module._vortex_scene_name(scene));
      // A scene too short for its name keeps it for the pointer only.
      if (end - start < 0.07 * runEnd) name.classList.add('short');
      mark.appendChild(name);
      timeline.appendChild(mark);
    }
    return true;
  }

  function showStatus() {
    if (module && window.vortexState === 'running' && !virtualClock) {
      if (!runEnd) drawMarks();
      if (runEnd) {
        const tick = module._vortex_tick();
        played.style.width = Math.min(100, 100 * tick / runEnd) + '%';
        status.textContent = text(module._vortex_status());
        play.textContent = module._vortex_paused() ? 'Play' : 'Pause';
      }
    }
    requestAnimationFrame(showStatus);
  }
  requestAnimationFrame(showStatus);

  // Seeks to the tick under the pointer: the timeline spans the run, tick 0 to its end.
  function tickAt(clientX) {
    const box = timeline.getBoundingClientRect();
    const fraction = Math.min(1, Math.max(0, (clientX - box.left) / box.width));
    return Math.min(runEnd - 1, Math.round(fraction * runEnd));
  }
  let dragging = false;
  let lastSeek = -1;
  function seekFromPointer(event) {
    if (!module || !runEnd || window.vortexState !== 'running') return;
    const tick = tickAt(event.clientX);
    if (tick === lastSeek) return;
    lastSeek = tick;
    module._vortex_seek(tick);
    // The link of this moment, to share it.
    history.replaceState(null, '', '#t=' + text(module._vortex_moment_text(tick)));
  }
  timeline.addEventListener('pointerdown', (event) => {
    dragging = true;
    lastSeek = -1;
    timeline.setPointerCapture(event.pointerId);
    seekFromPointer(event);
  });
  timeline.addEventListener('pointermove', (event) => { if (dragging) seekFromPointer(event); });
  timeline.addEventListener('pointerup', () => { dragging = false; });

  // A link's moment given while the page is open seeks there.
  window.addEventListener('hashchange', () => {
    const tick = linkTick(location.hash);
    if (tick >= 0 && window.vortexState === 'running') module._vortex_seek(tick);
  });

  play.addEventListener('click', () => { if (module) module._vortex_toggle_pause(); });
  document.getElementById('full').addEventListener('click', () => {
    const stage = document.getElementById('stage');
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen();
  });
  document.getElementById('shot').addEventListener('click', () => saveScreenshot());

  // CRC-32 of PNG chunks.
  const crcTable = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  // The canvas as F12 writes the screen: the 320x200 picture, named by the demo's tick, with a
  // pHYs chunk after the header giving the 5:6 pixel shape.
  function saveScreenshot() {
    if (!module) return;
    const tick = Math.round(module._vortex_tick());
    canvas.toBlob(async (blob) => {
      const png = new Uint8Array(await blob.arrayBuffer());
      const phys = new Uint8Array(21);
      const view = new DataView(phys.buffer);
      view.setUint32(0, 9);
      phys.set([0x70, 0x48, 0x59, 0x73], 4);  // "pHYs"
      view.setUint32(8, 5);
      view.setUint32(12, 6);
      phys[16] = 0;  // the unit is unknown: only the shape
      view.setUint32(17, crc32(phys.subarray(4, 17)));
      const headerEnd = 8 + 25;  // signature, then IHDR's 13 bytes with length, type and CRC
      const file = new Blob([png.subarray(0, headerEnd), phys, png.subarray(headerEnd)],
                            { type: 'image/png' });
      const link = document.createElement('a');
      link.href = URL.createObjectURL(file);
      link.download = 'vortex-tick-' + String(tick).padStart(6, '0') + '.png';
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
  }

  function showOver(text, snapshot) {
    message.textContent = text;
    over.classList.toggle('snapshot', snapshot);
    over.hidden = false;
  }

  // The display goes back to the state before the run: an empty screen.
  function clearCanvas() {
    canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
  }

  function runOver(kind, tick, text) {
    window.vortexState = kind;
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
      showOver(text || 'The demo stopped with an error.', false);
    }
  }

  function start() {
    over.hidden = true;
    window.vortexState = 'running';
    window.vortexStopped = false;
    document.title = 'vortex';
    clearCanvas();
    module = null;
    runEnd = 0;
    controls.hidden = virtualClock;
    const starting = {
      canvas,
      arguments: [location.search, location.hash],
      onRuntimeInitialized: () => { module = starting; },
      onRunOver: runOver,
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
    };
    createVortex(starting).catch((error) => runOver('failed', 0, 'vortex: ' + error));
  }

  window.vortexTick = () => (module ? module._vortex_tick() : 0);
  window.vortexPaused = () => (module ? module._vortex_paused() === 1 : false);
  window.vortexRunEnd = () => runEnd;
  window.vortexLinkTick = (fragment) => linkTick(fragment);
  again.addEventListener('click', start);
  start();
})();
