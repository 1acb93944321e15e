// More of the page's promises, run by browser_test.mjs on its page and helpers: keys of other
// layouts, the one reading of the query, the scenes before the saved states have come, the
// speed, input during a long fast-forward, and the page's module over the whole run.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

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
    // A slow machine's: the whole run's fast-forward takes about a second.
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
      assert(longest < 300, `a key waited ${longest.toFixed(0)} ms (${during.length} of ${waits.length} during a fast-forward)`);
      assert(!(await page.evaluate(() => window.vortexStatesComplete())), 'the states came too soon for the check');
    } finally {
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
      await cdp.detach();
      await page.unroute('**/vortex_states.js');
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
