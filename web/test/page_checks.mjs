// More of the page's promises, run by browser_test.mjs on its page and helpers: keys of other
// layouts, the one reading of the query, the scenes before the saved states have come, the
// speed, input during a long fast-forward, and the page's module over the whole run.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

export async function pageChecks(t) {
  const { page, server, check, assert, repo, dist, expectCanvasAt, pressPaused, waitTick } = t;
  const running = (url) => page.goto(url).then(() => page.waitForFunction(
    () => window.vortexState === 'running' && window.vortexTimes.landings.length > 0, null,
    { timeout: t.runLimitMs }));
  const osdVersion = () => page.evaluate(() => window.vortexModule()._vortex_osd_version());
  // A key event as a keyboard of another layout sends it: the key's place and its character.
  const sendKey = (code, key) => page.evaluate(([c, k]) => {
    for (const type of ['keydown', 'keyup']) {
      window.dispatchEvent(new KeyboardEvent(type, { code: c, key: k, bubbles: true, cancelable: true }));
    }
  }, [code, key]);

  await check('letters of other layouts are not the player\'s keys; the layout\'s q, k and f are', async () => {
    await running(`${server.url}?layouts`);
    // Each one's low seven bits are a player's key (q, 0, 9, k, p, f), and a, й and ð stand
    // where f, q and [ are on a US keyboard.
    const letters = [['Semicolon', '\u00f1'], ['Backquote', '\u0451'], ['KeyF', '\u0430'],
                     ['KeyQ', '\u0439'], ['KeyS', '\u044b'], ['BracketLeft', '\u00f0'],
                     ['KeyW', '\u0446'], ['Semicolon', '\u00e6']];
    for (const [code, key] of letters) {
      const before = { osd: await osdVersion(), landings: await page.evaluate(() => window.vortexTimes.landings.length) };
      await sendKey(code, key);
      await page.waitForTimeout(120);
      const after = await page.evaluate(() => ({
        state: window.vortexState, paused: window.vortexPaused(), full: !!document.fullscreenElement,
        landings: window.vortexTimes.landings.length,
      }));
      assert(after.state === 'running', `${key} at ${code} ended the run`);
      assert(!after.paused && !after.full, `${key} at ${code} paused or switched full screen`);
      assert(after.landings === before.landings, `${key} at ${code} seeked`);
      assert(await osdVersion() === before.osd, `${key} at ${code} was taken as a player's key`);
    }
    // The Latin letters where an AZERTY layout prints them: k pauses, q (at A's place) ends.
    await sendKey('KeyK', 'k');
    await page.waitForFunction(() => window.vortexPaused(), null, { timeout: 10000 });
    await sendKey('KeyA', 'q');
    await page.waitForFunction(() => window.vortexState === 'ended', null, { timeout: 10000 });
  });

  await check('the page and its module read the query one way: the last value counts, percent-decoded', async () => {
    const cases = [
      ['?virtual=1&virtual=0', false], ['?virtual=0&virtual=1', true], ['?virtual=%31', true],
      ['?%76irtual=1', true], ['?virtual=%30', false],
    ];
    for (const [query, virtual] of cases) {
      await page.goto(`${server.url}${query}`);
      await page.waitForFunction(() => window.vortexModule() && window.vortexState, null, { timeout: t.runLimitMs });
      const seen = await page.evaluate(() => ({
        virtual: window.vortexVirtualClock(), bare: document.body.classList.contains('bare'),
        controls: !document.getElementById('controls').hidden, state: window.vortexState,
        value: window.vortexQueryValue('virtual'),
      }));
      assert(seen.state !== 'failed', `${query}: the run failed`);
      assert(seen.virtual === virtual && seen.bare === virtual && seen.controls === !virtual,
             `${query}: virtual ${seen.virtual}, bare ${seen.bare}, controls ${seen.controls}`);
      assert(seen.value === (virtual ? '1' : '0'), `${query}: the page reads virtual=${seen.value}`);
    }
    // The module's run goes by the same reading: %31 plays on the virtual clock to its stop.
    await page.goto(`${server.url}?virtual=%31&stop=%34%30`);
    await page.waitForFunction(() => window.vortexStopped === true, null, { timeout: t.runLimitMs });
    for (const [query, words] of [['?speed=1.2.5', "speed: '1.2.5' is not a number from 0.25 to 4"],
                                  ['?speed=4&speed=..4', "speed: '..4' is not"]]) {
      await page.goto(`${server.url}${query}`);
      await page.waitForFunction(() => window.vortexState === 'failed', null, { timeout: t.runLimitMs });
      const message = await page.locator('#message').textContent();
      assert(message.includes(words), `${query}: "${message}"`);
    }
  });

  await check('?speed=4 runs the ticks four times as fast and says so', async () => {
    await running(`${server.url}?speed=4`);
    const status = await page.locator('#status').textContent();
    assert(status.includes('4\u00d7'), `the status says "${status}"`);
    const from = await page.evaluate(() => [window.vortexTick(), performance.now()]);
    await page.waitForTimeout(2000);
    const to = await page.evaluate(() => [window.vortexTick(), performance.now()]);
    const rate = (to[0] - from[0]) / ((to[1] - from[1]) / 1000);
    // 4 × 18.2 = 72.8 ticks a second; at 1× it would be 18.2, at 2× 36.4.
    assert(rate > 60 && rate < 80, `${rate.toFixed(1)} ticks a second`);
  });

  await check('before the saved states have come, the scenes are named and the marks, digits and scene keys work', async () => {
    // The worker's script arrives late: for those seconds the page has only the run's start.
    await page.route('**/vortex_states.js', async (route) => {
      await new Promise((done) => setTimeout(done, 6000));
      await route.continue().catch(() => {});
    });
    try {
      await running(`${server.url}?early#tick=1850`);
      await page.keyboard.press('Pause');
      await page.waitForFunction(() => window.vortexPaused(), null, { timeout: 10000 });
      const seen = await page.evaluate(() => ({
        status: document.getElementById('status').textContent,
        spoken: document.getElementById('timeline').getAttribute('aria-valuetext'),
        marks: document.querySelectorAll('#timeline .mark').length,
        names: Array.from(document.querySelectorAll('#timeline .name'), (n) => n.textContent).join(' '),
      }));
      assert(seen.status.startsWith('finale 1:41'), `status "${seen.status}"`);
      assert(seen.spoken === 'finale, 1:41 of 1:43', `spoken "${seen.spoken}"`);
      assert(seen.marks === 7, `${seen.marks} scene marks`);
      assert(seen.names === 'opening spiral torus face sweeps bath particles finale', `names "${seen.names}"`);
      await pressPaused('Digit5');
      await expectCanvasAt(943, 'Digit5 before the states');
      await pressPaused('PageDown');
      await expectCanvasAt(996, 'Page Down before the states');
      await pressPaused('PageUp');
      await expectCanvasAt(656, 'Page Up at a scene\'s start before the states');
      assert(!(await page.evaluate(() => window.vortexStatesComplete())), 'the states came too soon for the check');
    } finally {
      await page.unroute('**/vortex_states.js');
    }
  });

  await check('the page answers a key within a few hundred milliseconds during a long fast-forward', async () => {
    // The worker's script arrives late: every seek fast-forwards from the run's start.
    await page.route('**/vortex_states.js', async (route) => {
      await new Promise((done) => setTimeout(done, 20000));
      await route.continue().catch(() => {});
    });
    // A slow machine's: the whole run's fast-forward takes a second or more, which a key would
    // wait for whole if the fast-forward did not hand the browser control every 100 ms; the
    // bound leaves room for a loaded machine's pauses.
    const cdp = await page.context().newCDPSession(page);
    try {
      await running(`${server.url}?forward`);
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: 8 });
      await page.keyboard.press('Pause');
      await page.waitForFunction(() => window.vortexPaused(), null, { timeout: 10000 });
      // Each key's wait: from the browser's receiving it to the page's handler.
      await page.evaluate(() => {
        window.keyWaits = [];
        window.addEventListener('keydown', (event) => window.keyWaits.push({
          ms: performance.now() - event.timeStamp,
          forwarding: window.vortexTimes.landings.length === window.landingsAtSeek,
        }));
      });
      for (const [from, to] of [[0, 1880], [1880, 0], [0, 1880]]) {
        await page.evaluate((tick) => {
          window.landingsAtSeek = window.vortexTimes.landings.length;
          window.vortexModule()._vortex_seek(tick);
        }, to);
        for (let i = 0; i < 8; ++i) {
          await page.keyboard.press('KeyA');  // paused: not the player's, ignored
          await page.waitForTimeout(15);
        }
        await waitTick(to);
        assert(from !== to);
      }
      const waits = await page.evaluate(() => window.keyWaits);
      const during = waits.filter((w) => w.forwarding);
      assert(during.length > 0, 'no key came during a fast-forward');
      const longest = Math.max(...waits.map((w) => w.ms));
      console.log(`     (${during.length} of ${waits.length} keys during a fast-forward; the longest wait ${longest.toFixed(0)} ms)`);
      assert(longest < 500, `a key waited ${longest.toFixed(0)} ms (${during.length} of ${waits.length} during a fast-forward)`);
      assert(!(await page.evaluate(() => window.vortexStatesComplete())), 'the states came too soon for the check');
    } finally {
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
      await cdp.detach();
      await page.unroute('**/vortex_states.js');
    }
  });

  await check('? and F1 show the keys over the picture and hide them', async () => {
    await running(`${server.url}?keymap`);
    const seen = () => page.evaluate(() => {
      const map = document.getElementById('keymap');
      const a = map.getBoundingClientRect();
      const b = document.getElementById('screen').getBoundingClientRect();
      return { shown: !map.hidden && a.width > 0, onPicture: Math.abs(a.left - b.left) < 1 &&
               Math.abs(a.top - b.top) < 1 && Math.abs(a.width - b.width) < 1 && Math.abs(a.height - b.height) < 1,
               words: map.textContent, paused: window.vortexPaused(), state: window.vortexState,
               osd: window.vortexModule()._vortex_osd_version() };
    });
    const before = await seen();
    assert(!before.shown, 'the keys show before they were asked for');
    for (const key of ['Shift+Slash', 'F1']) {
      await page.keyboard.press(key);
      const on = await seen();
      assert(on.shown && on.onPicture, `${key}: shown ${on.shown}, on the picture ${on.onPicture}`);
      for (const words of ['pause, play', 'full screen', 'screenshot', 'these keys', 'end']) {
        assert(on.words.includes(words), `${key}: the keys do not say "${words}"`);
      }
      assert(!on.paused && on.state === 'running' && on.osd === before.osd, `${key} reached the player`);
      await page.keyboard.press(key);
      assert(!(await seen()).shown, `a second ${key} left the keys shown`);
    }
  });

  await check('while paused a mark with the time stays on the picture, after the display has faded', async () => {
    await running(`${server.url}?mark#tick=570`);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.vortexPaused(), null, { timeout: 10000 });
    // The display's message ("paused") shows, and fades after 1.5 s; the mark stays.
    await page.waitForFunction(() => Number(document.getElementById('osd').style.opacity) === 1,
                               null, { timeout: 10000 });
    await page.waitForFunction(() => Number(document.getElementById('osd').style.opacity) === 0,
                               null, { timeout: 10000 });
    const mark = await page.evaluate(() => {
      const element = document.getElementById('pause-mark');
      const a = element.querySelector('.mark').getBoundingClientRect();
      const b = document.getElementById('screen').getBoundingClientRect();
      return { shown: !element.hidden, text: element.textContent.trim(),
               inside: a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom,
               time: window.vortexModule() && document.getElementById('status').textContent };
    });
    assert(mark.shown && mark.inside, `the mark: shown ${mark.shown}, inside the picture ${mark.inside}`);
    const clock = await page.evaluate(() => {
      const m = window.vortexModule();
      const address = m._vortex_clock_text(window.vortexTick());
      let end = address;
      while (m.HEAPU8[end]) ++end;
      return new TextDecoder().decode(m.HEAPU8.subarray(address, end));
    });
    assert(mark.text.endsWith(clock), `the mark says "${mark.text}", the time is ${clock}`);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => document.getElementById('pause-mark').hidden, null, { timeout: 10000 });
  });

  await check('the Media Session: the scene in its title, the state, the position, and its actions act', async () => {
    // Each action's handler, as the page gives it to the browser, for the check to call.
    await page.addInitScript(() => {
      window.mediaHandlers = {};
      const set = navigator.mediaSession.setActionHandler.bind(navigator.mediaSession);
      navigator.mediaSession.setActionHandler = (action, handler) => {
        window.mediaHandlers[action] = handler;
        set(action, handler);
      };
      const position = navigator.mediaSession.setPositionState.bind(navigator.mediaSession);
      navigator.mediaSession.setPositionState = (state) => {
        window.mediaPosition = state;
        position(state);
      };
    });
    await running(`${server.url}?media#tick=700`);
    const session = () => page.evaluate(() => ({
      title: navigator.mediaSession.metadata && navigator.mediaSession.metadata.title,
      state: navigator.mediaSession.playbackState, paused: window.vortexPaused(), tick: window.vortexTick(),
    }));
    const first = await session();
    assert(first.title === 'vortex \u2013 face' && first.state === 'playing', `${first.title}, ${first.state}`);
    await page.evaluate(() => window.mediaHandlers.pause());
    await page.waitForFunction(() => window.vortexPaused() && navigator.mediaSession.playbackState === 'paused',
                               null, { timeout: 10000 });
    await page.evaluate(() => window.mediaHandlers.seekto({ seekTime: 30 }));
    await waitTick(546);  // the tick in progress at 30 s
    await page.waitForFunction(() => navigator.mediaSession.metadata.title === 'vortex \u2013 torus', null,
                               { timeout: 10000 });
    const at = await page.evaluate(() => window.mediaPosition);
    assert(Math.abs(at.duration - 103.64) < 0.01 && Math.abs(at.position - 546 * 65536 / 1193182) < 1e-6 &&
           at.playbackRate === 1, `position state ${JSON.stringify(at)}`);
    await page.evaluate(() => window.mediaHandlers.nexttrack());
    await waitTick(656);
    await page.evaluate(() => window.mediaHandlers.play());
    await page.waitForFunction(() => !window.vortexPaused() && navigator.mediaSession.playbackState === 'playing',
                               null, { timeout: 10000 });
  });

  await check('opened from a file the page says in one line how to serve it', async () => {
    await page.goto(pathToFileURL(join(dist, 'index.html')).href);
    await page.waitForFunction(() => window.vortexState === 'failed', null, { timeout: 10000 });
    const words = await page.locator('#message').textContent();
    assert(/serve/.test(words) && words.includes('http.server') && !words.includes('\n'), `"${words}"`);
    assert(await page.locator('#message').isVisible(), 'the line is not on show');
  });

  await check('the page as an app: a manifest, and once loaded it plays offline', async () => {
    const profile = mkdtempSync(join(tmpdir(), 'vortex-chromium-app-'));
    const app = await t.launch(profile, { viewport: { width: 800, height: 600 } });
    try {
      const own = app.pages()[0] || (await app.newPage());
      await own.goto(`${server.url}?app`);
      await own.waitForFunction(async () => {
        await navigator.serviceWorker.ready;
        return !!navigator.serviceWorker.controller;
      }, null, { timeout: t.runLimitMs });
      const manifest = await own.evaluate(async () => {
        const link = document.querySelector('link[rel=manifest]');
        const body = await (await fetch(link.href)).json();
        const icons = await Promise.all(body.icons.map(async (icon) => (await fetch(icon.src)).ok));
        return { name: body.name, display: body.display, start: body.start_url, icons };
      });
      assert(manifest.name === 'vortex' && manifest.display === 'standalone' && manifest.start,
             JSON.stringify(manifest));
      assert(manifest.icons.length >= 2 && manifest.icons.every(Boolean), `icons ${manifest.icons}`);
      await app.setOffline(true);
      await own.reload();
      await own.waitForFunction(() => window.vortexState === 'running' && window.vortexTimes.firstPicture > 0 &&
                                      window.vortexTick() > 20, null, { timeout: t.runLimitMs });
      assert(await own.evaluate(() => !navigator.onLine), 'the browser was not offline');
    } finally {
      await app.close();
      rmSync(profile, { recursive: true, force: true });
    }
  });

  await check('the page\'s module run whole in node gives the whole reference trace', async () => {
    const trace = execFileSync('node', [join(repo, 'web/test/whole_trace.mjs'), dist],
                               { maxBuffer: 1 << 24, stdio: ['ignore', 'pipe', 'inherit'] });
    const reference = readFileSync(join(repo, 'tests/data/reference-trace.txt'));
    if (!trace.equals(reference)) {
      const a = trace.toString().split('\n');
      const b = reference.toString().split('\n');
      const at = a.findIndex((line, i) => line !== b[i]);
      throw new Error(`line ${at + 1}: "${a[at]}", the reference "${b[at]}"`);
    }
  });
}
