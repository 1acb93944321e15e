// The page's worker: its own instance of the module runs the whole demo once, unseen, on the
// virtual clock, and posts each state it saves (the bytes of one saved state) as it goes,
// then {end}: the page's run seeks from those states while it plays.
'use strict';

importScripts('vortex.js');

createVortex({
  noInitialRun: true,
  onSavedState: (bytes) => postMessage({ state: bytes }, [bytes.buffer]),
  onStatesDone: (end) => postMessage({ end }),
  print: () => {},
  printErr: (text) => console.error(text),
}).then((module) => module._vortex_record_states());
