// The system's media controls for the page (the Media Session): the scene as the title,
// playing or paused, the position, and play, pause, the seeks and the scenes from the media
// keys and the lock screen. vortex_page.js makes one with what the page's run offers:
//   running()            whether the run takes commands now
//   module()             the run's module
//   sceneName(tick)      the scene in progress at a tick
//   togglePause(), command(name) (a seek by name, as vortex_command takes it), seek(tick)
// and calls follow(tick, paused) on every frame and end() when the run is over.
'use strict';

window.vortexMediaSession = (page) => {
  const media = navigator.mediaSession;
  if (!media) return { follow: () => {}, end: () => {} };
  let shownScene = '';
  let shownTick = -1;
  const paused = () => page.module()._vortex_paused() === 1;
  const when = (test, act) => (details) => { if (page.running() && test()) act(details); };
  const actions = {
    play: when(paused, page.togglePause),
    pause: when(() => !paused(), page.togglePause),
    seekbackward: when(() => true, () => page.command('back')),
    seekforward: when(() => true, () => page.command('forward')),
    previoustrack: when(() => true, () => page.command('previous_scene')),
    nexttrack: when(() => true, () => page.command('next_scene')),
    seekto: when(() => true, (details) => page.seek(page.module()._vortex_tick_at_seconds(details.seekTime))),
  };
  for (const [action, handler] of Object.entries(actions)) {
    try {
      media.setActionHandler(action, handler);
    } catch (error) {
      // An action this browser does not know.
    }
  }
  return {
    follow(tick, isPaused, runEnd) {
      const module = page.module();
      const scene = page.sceneName(tick);
      if (shownScene !== scene) {
        shownScene = scene;
        media.metadata = new MediaMetadata({
          title: 'vortex \u2013 ' + scene, artist: 'vortex', album: 'vortex',
          artwork: [{ src: 'icon-256.png', sizes: '256x256', type: 'image/png' },
                    { src: 'icon-512.png', sizes: '512x512', type: 'image/png' }],
        });
      }
      media.playbackState = isPaused ? 'paused' : 'playing';
      if (!media.setPositionState || tick === shownTick) return;
      shownTick = tick;
      const duration = module._vortex_tick_seconds(runEnd);
      try {
        media.setPositionState({ duration, playbackRate: module._vortex_speed(),
                                 position: Math.min(module._vortex_tick_seconds(tick), duration) });
      } catch (error) {
        // A browser that refuses the state keeps the rest of the controls.
      }
    },
    end() {
      media.playbackState = 'none';
      shownTick = -1;
    },
  };
};
