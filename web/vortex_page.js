// Runs the demo module on the canvas, hands it the keyboard, and shows how the run ended.
// A test reads window.vortexState ("running", "stopped", "ended" or "failed"),
// window.vortexStopped (true once a ?stop= run has left its screen on the canvas) and
// window.vortexTick() (the tick in progress).
'use strict';

(() => {
  const canvas = document.getElementById('screen');
  const over = document.getElementById('over');
  const message = document.getElementById('message');
  const again = document.getElementById('again');
  const wantsStop = new URLSearchParams(location.search).has('stop');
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

  window.addEventListener('keydown', (event) => sendKey(event, true));
  window.addEventListener('keyup', (event) => sendKey(event, false));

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
    const starting = {
      canvas,
      arguments: [location.search],
      onRuntimeInitialized: () => { module = starting; },
      onRunOver: runOver,
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
    };
    createVortex(starting).catch((error) => runOver('failed', 0, 'vortex: ' + error));
  }

  window.vortexTick = () => (module ? module._vortex_tick() : 0);
  again.addEventListener('click', start);
  start();
})();
