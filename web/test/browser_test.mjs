// The page in headless Chromium against the native program: on the virtual clock the canvas
// at several ticks equals the native --png-at snapshots of those ticks, pixel for pixel;
// the picture is 4:3 with sharp pixels; Escape ends the run (and does not with Shift, Ctrl or
// Alt held, nor in full screen, which it leaves); the page offers to play again; links, keys,
// the timeline slider (pointer, keyboard, touch) and the screenshot (the native file's bytes);
// the layout from a phone to 4K. Prints "N passed, M failed"; exits 1 on failure.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, existsSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

import { pageChecks } from './page_checks.mjs';
import { decodePng } from './png_decode.mjs';
import { serveDirectory } from './static_server.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const dist = process.env.VORTEX_WEB_DIST || join(repo, 'web/dist');
const nativeBinary = process.env.VORTEX_NATIVE || join(repo, 'build/vortex');
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
const shotDir = join(repo, 'build-web');

// Ticks in the opening's grey hold, the spiral with its poem, the torus near and far, the face
// and its boxes, the sweeps, the bath, the particles falling and rising, the finale, and one
// far past the end of the run (its last screen).
const TICKS = [10, 150, 400, 515, 640, 800, 1030, 1150, 1400, 1700, 1800, 1000000];
// The torus at its nearest and brightest.
const TORUS_TICK = 515;
// The window sizes of the layout: phones in portrait, a short window, a laptop, 4K.
const LAYOUTS = [[320, 568], [375, 667], [800, 400], [1280, 800], [3840, 2160]];
// A hang guard for each page run, not a speed requirement.
const RUN_LIMIT_MS = 180000;

let passed = 0;
let failed = 0;
// VORTEX_WEB_ONLY=regex runs only the checks whose names match (the others are not counted).
const only = process.env.VORTEX_WEB_ONLY ? new RegExp(process.env.VORTEX_WEB_ONLY) : null;
async function check(name, body) {
  if (only && !only.test(name)) return;
  try {
    await body();
    ++passed;
    console.log(`PASS ${name}`);
  } catch (error) {
    ++failed;
    console.log(`FAIL ${name}\n     ${String(error && error.stack || error).split('\n').join('\n     ')}`);
  }
}

function assert(condition, message) {
  if (!condition) throw new Error(message);
}

async function readCanvas(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// "IHDR 13, PLTE 768, ...": the chunks of a PNG file.
function chunkList(png) {
  const chunks = [];
  for (let at = 8; at + 8 <= png.length; at += 12 + png.readUInt32BE(at)) {
    chunks.push(`${png.toString('latin1', at + 4, at + 8)} ${png.readUInt32BE(at)}`);
  }
  return chunks.join(', ');
}

function compareRgba(actual, expected, width) {
  assert(actual.length === expected.length,
         `canvas has ${actual.length / 4} pixels, the snapshot ${expected.length / 4}`);
  let differing = 0;
  let first = '';
  for (let i = 0; i < expected.length; i += 4) {
    if (actual[i] !== expected[i] || actual[i + 1] !== expected[i + 1] ||
        actual[i + 2] !== expected[i + 2] || actual[i + 3] !== expected[i + 3]) {
      if (differing++ === 0) {
        const p = i / 4;
        first = ` first at (${p % width}, ${Math.floor(p / width)}): canvas ` +
                `${[...actual.subarray(i, i + 4)]}, native ${[...expected.subarray(i, i + 4)]}`;
      }
    }
  }
  assert(differing === 0, `${differing} pixels differ;${first}`);
}

async function runUntil(page, url, predicate) {
  await page.goto(url);
  await page.waitForFunction(predicate, null, { timeout: RUN_LIMIT_MS, polling: 50 });
}

// Waits until the run has moved on by `ticks` ticks of its clock.
async function waitTicks(page, ticks) {
  const from = await page.evaluate(() => window.vortexTick());
  await page.waitForFunction((until) => window.vortexTick() >= until || window.vortexState !== 'running',
                             from + ticks, { timeout: RUN_LIMIT_MS, polling: 10 });
}

async function main() {
  assert(existsSync(join(dist, 'index.html')), `no page in ${dist}: run web/build.sh`);
  assert(existsSync(nativeBinary), `no native program at ${nativeBinary}`);
  const work = mkdtempSync(join(tmpdir(), 'vortex-web-test-'));
  const profile = mkdtempSync(join(tmpdir(), 'vortex-chromium-'));
  const server = await serveDirectory(dist);
  let context = null;
  try {
    const snapshot = (t) => join(work, `native_${t}.png`);
    execFileSync(nativeBinary, TICKS.flatMap((t) => ['--png-at', String(t), snapshot(t)]),
                 { stdio: ['ignore', 'ignore', 'inherit'] });

    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    // The service worker would answer the page's requests itself, out of the tests' routes;
    // the check of the app has a browser of its own with it.
    context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath, headless: true, args, viewport: { width: 1000, height: 600 },
      serviceWorkers: 'block',
    });
    const page = context.pages()[0] || (await context.newPage());
    const pageErrors = [];
    page.on('pageerror', (error) => pageErrors.push(String(error)));

    for (const t of TICKS) {
      await check(`canvas at tick ${t} equals the native snapshot`, async () => {
        const started = Date.now();
        await runUntil(page, `${server.url}?virtual=1&stop=${t}`, () => window.vortexStopped === true);
        const native = decodePng(readFileSync(snapshot(t)));
        assert(native.width === 320 && native.height === 200, `snapshot is ${native.width}x${native.height}`);
        compareRgba(await readCanvas(page), native.rgba, native.width);
        assert(await page.title() === 'stopped', `title is '${await page.title()}'`);
        // The caption names the tick whose picture it leaves (the end's, past the end).
        const caption = await page.locator('#message').textContent();
        const named = t < 1887 ? `Stopped at tick ${t} ` : 'The demo has ended (tick 1887)';
        assert(caption.startsWith(named), `the caption says '${caption}'`);
        console.log(`     (page run to tick ${t}: ${Date.now() - started} ms)`);
      });
    }

    await check('the screen is a 320x200 canvas shown 4:3 with sharp pixels, letterboxed', async () => {
      await runUntil(page, `${server.url}?virtual=1&stop=${TORUS_TICK}`, () => window.vortexStopped === true);
      const shape = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const box = canvas.getBoundingClientRect();
        return { width: canvas.width, height: canvas.height, box: [box.left, box.top, box.width, box.height],
                 rendering: getComputedStyle(canvas).imageRendering };
      });
      assert(shape.width === 320 && shape.height === 200, `canvas is ${shape.width}x${shape.height}`);
      const [left, top, width, height] = shape.box;
      // 1000x600 window: an 800x600 picture with 100 px bars left and right.
      assert(Math.abs(width - 800) < 1 && Math.abs(height - 600) < 1, `picture is ${width}x${height}`);
      assert(Math.abs(left - 100) < 1 && Math.abs(top) < 1, `picture at (${left}, ${top})`);
      assert(shape.rendering === 'pixelated', `image-rendering is ${shape.rendering}`);
      mkdirSync(shotDir, { recursive: true });
      await page.screenshot({ path: join(shotDir, `web_torus_${TORUS_TICK}.png`) });
    });

    await check('Escape with Shift, Ctrl or Alt held leaves the run going; Escape ends it', async () => {
      await runUntil(page, server.url, () => window.vortexState === 'running' && window.vortexTick() >= 2);
      for (const modifier of ['Shift', 'Control', 'Alt']) {
        await page.keyboard.press(`${modifier}+Escape`);
        await waitTicks(page, 3);
        const state = await page.evaluate(() => window.vortexState);
        assert(state === 'running', `after ${modifier}+Escape the run is ${state}`);
      }
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => window.vortexState !== 'running', null, { timeout: RUN_LIMIT_MS });
      assert(await page.evaluate(() => window.vortexState) === 'ended', 'the run did not end');
      const message = page.locator('#message');
      assert(await message.isVisible(), 'no message is shown');
      assert(await message.textContent() === 'The demo has ended.', `message: ${await message.textContent()}`);
    });

    await check('Play again starts a new run, which Escape ends again', async () => {
      await page.locator('#again').click();
      await page.waitForFunction(() => window.vortexState === 'running' && window.vortexTick() >= 1,
                                 null, { timeout: RUN_LIMIT_MS });
      assert(!(await page.locator('#message').isVisible()), 'the end message is still shown');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => window.vortexState === 'ended', null, { timeout: RUN_LIMIT_MS });
    });

    // The native program's picture of tick t, made once per tick.
    const nativeAt = (t) => {
      if (!existsSync(snapshot(t))) {
        execFileSync(nativeBinary, ['--png-at', String(t), snapshot(t)], { stdio: 'ignore' });
      }
      return decodePng(readFileSync(snapshot(t)));
    };
    const tickNow = () => page.evaluate(() => window.vortexTick());
    // Tick t's picture, the one on display during it: the native program's --png-at t.
    const expectCanvasAt = async (t, what) => {
      assert(await tickNow() === t, `${what}: the page is at tick ${await tickNow()}, not ${t}`);
      const native = nativeAt(t);
      try {
        compareRgba(await readCanvas(page), native.rgba, native.width);
      } catch (error) {
        throw new Error(`${what}, tick ${t}: ${error.message}`);
      }
    };
    const waitTick = (t) => page.waitForFunction((want) => window.vortexTick() === want, t,
                                                 { timeout: 10000, polling: 10 });
    const pressPaused = async (key) => {
      const before = await tickNow();
      await page.keyboard.press(key);
      await page.waitForFunction((from) => window.vortexTick() !== from, before,
                                 { timeout: 10000, polling: 10 });
    };

    await check('a #t= link opens the page at that moment; paused, a new link lands on its tick', async () => {
      await page.goto(`${server.url}?link#t=1:02.5`);
      await page.waitForFunction(() => window.vortexState === 'running' && window.vortexRunEnd() > 0 &&
                                       window.vortexTick() >= 1137, null, { timeout: RUN_LIMIT_MS });
      const opened = await tickNow();
      assert(opened < 1137 + 40, `opened at tick ${opened}, not near 1137 (1:02.5)`);
      await page.keyboard.press('Pause');
      await page.waitForFunction(() => window.vortexPaused(), null, { timeout: 10000 });
      await page.evaluate(() => { location.hash = '#tick=400'; });
      await waitTick(400);
      await expectCanvasAt(400, '#tick=400');
      await page.evaluate(() => { location.hash = '#t=1:02.5'; });
      await waitTick(1137);
      await expectCanvasAt(1137, '#t=1:02.5');
    });

    await check('paused, the keys seek to every scene start and step, each on the native picture', async () => {
      assert(await page.evaluate(() => window.vortexPaused()), 'not paused');
      await pressPaused('Home');
      const starts = [];
      for (let scene = 2; scene <= 8; ++scene) {
        await pressPaused('PageDown');
        starts.push(await tickNow());
        await expectCanvasAt(starts.at(-1), `scene ${scene}'s start`);
        await pressPaused('Period');
        await expectCanvasAt(starts.at(-1) + 1, `scene ${scene}, a tick on`);
      }
      assert(starts.join(' ') === '73 486 656 996 1053 1229 1739', `scene starts ${starts.join(' ')}`);
      const before = await readCanvas(page);
      await pressPaused('Period');
      await pressPaused('Comma');
      compareRgba(await readCanvas(page), before, 320);
      await pressPaused('ArrowLeft');
      await expectCanvasAt(1740 - 91, 'ArrowLeft');
      await pressPaused('ArrowRight');
      await expectCanvasAt(1740, 'ArrowRight');
      await pressPaused('PageUp');
      await expectCanvasAt(1229, 'PageUp');
    });

    await check('the timeline marks the scenes; a click or a drag seeks there and updates the link', async () => {
      const names = await page.evaluate(
        () => [...document.querySelectorAll('#timeline .name')].map((span) => span.textContent));
      assert(names.join(' ') === 'opening spiral torus face sweeps bath particles finale',
             `marks: ${names.join(' ')}`);
      const box = await page.locator('#timeline').boundingBox();
      const y = box.y + box.height / 2;
      const landed = async (what) => {
        // The link follows each landing.
        await page.waitForFunction(() => window.vortexLinkFollowed(), null, { timeout: 10000, polling: 10 });
        const hash = await page.evaluate(() => location.hash);
        assert(/^#t=\d+:\d\d\.\d\d?$/.test(hash), `${what}: the link is '${hash}'`);
        const t = await page.evaluate((fragment) => window.vortexLinkTick(fragment), hash);
        await waitTick(t);
        await expectCanvasAt(t, `${what} (${hash})`);
      };
      const landings = () => page.evaluate(() => window.vortexTimes.landings.length);
      for (const fraction of [0.03, 0.2, 0.3, 0.4, 0.54, 0.6, 0.7, 0.8, 0.95]) {
        const before = await landings();
        await page.mouse.click(box.x + fraction * box.width, y);
        await page.waitForFunction((n) => window.vortexTimes.landings.length > n, before, { timeout: 10000 });
        await landed(`a click at ${fraction} of the timeline`);
      }
      await page.mouse.move(box.x + 0.1 * box.width, y);
      await page.mouse.down();
      for (const fraction of [0.2, 0.35, 0.5, 0.7]) {
        await page.mouse.move(box.x + fraction * box.width, y, { steps: 4 });
      }
      await page.mouse.up();
      await page.waitForTimeout(100);
      await landed('a drag to 0.7 of the timeline');
      const status = await page.locator('#status').textContent();
      assert(/^particles 1:\d\d \/ 1:43 \u00b7 tick \d+ \(paused\)$/.test(status), `status: ${status}`);
    });

    await check('the screenshot button saves the native file of the picture on show, byte for byte, under its name', async () => {
      for (const t of [await tickNow(), 1049, 10]) {
        await page.evaluate((tick) => { location.hash = '#tick=' + tick; }, t);
        await waitTick(t);
        await expectCanvasAt(t, `#tick=${t}`);
        const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#shot').click()]);
        const name = download.suggestedFilename();
        assert(name === `vortex-tick-${String(t).padStart(6, '0')}.png`, `saved as ${name}`);
        const file = join(work, name);
        await download.saveAs(file);
        // The native picture of this moment, written by the writer F12 uses.
        nativeAt(t);
        const saved = readFileSync(file);
        const native = readFileSync(snapshot(t));
        assert(saved.equals(native), `tick ${t}: the page's file (${saved.length} bytes) is not the ` +
               `native one (${native.length} bytes); chunks ${chunkList(saved)} against ${chunkList(native)}`);
      }
    });

    await check('the player keys: Space, k and p pause, other keys leave a pause, the seeks, digits and speed; the display shows over the picture, never on it', async () => {
      const paused = () => page.evaluate(() => window.vortexPaused());
      assert(await paused(), 'not paused');
      const whitePixels = (rgba) => {
        let n = 0;
        for (let i = 0; i < rgba.length; i += 4) {
          if (rgba[i] === 255 && rgba[i + 1] === 255 && rgba[i + 2] === 255) ++n;
        }
        return n;
      };
      // Keys that are not the player's, and the speed keys, leave the pause as it is.
      for (const key of ['KeyA', 'Enter', 'F1', 'BracketRight']) {
        await page.keyboard.press(key);
        await page.waitForTimeout(100);
        assert(await paused(), `${key} ended the pause`);
      }
      const status = await page.locator('#status').textContent();
      assert(status.includes('\u00b7 2\u00d7 \u00b7 tick'), `] at twice the speed: ${status}`);
      await page.keyboard.press('Backspace');
      await page.waitForFunction(() => !document.getElementById('status').textContent.includes('\u00d7'),
                                 null, { timeout: 10000 });
      // The seeks of each size and the digits, each on the picture of its tick.
      await pressPaused('Home');
      for (const [key, t] of [['Shift+ArrowRight', 18], ['ArrowRight', 109], ['ArrowUp', 1201],
                              ['Shift+ArrowLeft', 1183], ['ArrowDown', 91], ['Digit3', 566],
                              ['Digit9', 1698], ['Digit0', 0]]) {
        await pressPaused(key);
        await expectCanvasAt(t, key);
      }
      // The display over the picture: white text, drawn on a canvas of its own.
      await pressPaused('Digit3');
      await page.waitForFunction(() => Number(document.getElementById('osd').style.opacity) === 1,
                                 null, { timeout: 10000 });
      const layer = await page.evaluate(() => {
        const osd = document.getElementById('osd');
        return Array.from(osd.getContext('2d').getImageData(0, 0, osd.width, osd.height).data);
      });
      assert(whitePixels(layer) > 50, `the display has ${whitePixels(layer)} white pixels`);
      assert(whitePixels(await readCanvas(page)) === 0, 'the display reached the picture');
      const where = await page.evaluate(() => {
        const a = document.getElementById('osd').getBoundingClientRect();
        const b = document.getElementById('screen').getBoundingClientRect();
        return { inside: a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom };
      });
      assert(where.inside, 'the display is not over the picture');
      await page.waitForFunction(() => Number(document.getElementById('osd').style.opacity) === 0,
                                 null, { timeout: 10000 });
      assert(await expectCanvasAt(566, 'the display gone') === undefined);
      // Space, k and p toggle, Space even with a button focused; held Space toggles once.
      await page.locator('#shot').focus();
      for (const key of ['Space', 'KeyK', 'KeyP']) {
        await page.keyboard.press(key);
        await page.waitForFunction(() => !window.vortexPaused(), null, { timeout: 10000 });
        await page.waitForFunction(() => Number(document.getElementById('osd').style.opacity) > 0,
                                   null, { timeout: 10000 });
        await page.keyboard.press(key);
        await page.waitForFunction(() => window.vortexPaused(), null, { timeout: 10000 });
      }
      // The downs after the first come with repeat set, as a held key's do.
      for (let i = 0; i < 4; ++i) await page.keyboard.down('Space');
      await page.keyboard.up('Space');
      await page.waitForTimeout(100);
      assert(!(await paused()), 'held Space toggled more than once');
      await page.keyboard.press('Space');
      await page.waitForFunction(() => window.vortexPaused(), null, { timeout: 10000 });
    });

    await check('Pause and the play button toggle; the clock stands still while paused', async () => {
      const t = await tickNow();
      await page.waitForTimeout(300);
      assert(await tickNow() === t, 'the clock moved while paused');
      await page.keyboard.press('Pause');
      await page.waitForFunction((from) => window.vortexTick() > from + 3, t, { timeout: 10000 });
      assert(!(await page.evaluate(() => window.vortexPaused())), 'still paused');
      await page.locator('#play').click();
      await page.waitForFunction(() => window.vortexPaused(), null, { timeout: 10000 });
      const stopped = await tickNow();
      await page.waitForTimeout(300);
      assert(await tickNow() === stopped, 'the clock moved after the play button paused');
      await page.locator('#play').click();
      await page.waitForFunction((from) => window.vortexTick() > from + 3, stopped, { timeout: 10000 });
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => window.vortexState === 'ended', null, { timeout: RUN_LIMIT_MS });
    });

    await check('a link changed in the open page seeks there, #tick=0 and #t=0:00 included, and stays as written', async () => {
      await page.goto(`${server.url}?links`);
      await page.waitForFunction(() => window.vortexState === 'running' && window.vortexTick() >= 2, null,
                                 { timeout: RUN_LIMIT_MS });
      await page.keyboard.press('Pause');
      await page.waitForFunction(() => window.vortexPaused(), null, { timeout: 10000 });
      for (const [hash, t] of [['#tick=400', 400], ['#tick=0', 0], ['#t=1:02.5', 1137], ['#t=0:00', 0]]) {
        await page.evaluate((h) => { location.hash = h; }, hash);
        await waitTick(t);
        await expectCanvasAt(t, hash);
        await page.waitForTimeout(100);
        assert(await page.evaluate(() => location.hash) === hash,
               `${hash}: the link became ${await page.evaluate(() => location.hash)}`);
      }
    });

    await check('the timeline is a slider reached by Tab; focused, its keys seek, each moment put in the link without adding to the history', async () => {
      await page.waitForFunction(() => window.vortexStatesComplete(), null, { timeout: RUN_LIMIT_MS });
      assert(await page.evaluate(() => window.vortexPaused()), 'not paused');
      await page.evaluate(() => document.activeElement && document.activeElement.blur());
      let reached = false;
      for (let i = 0; i < 8 && !reached; ++i) {
        await page.keyboard.press('Tab');
        reached = await page.evaluate(() => document.activeElement.id === 'timeline');
      }
      assert(reached, 'Tab never reached the timeline');
      const slider = () => page.evaluate(() => {
        const t = document.getElementById('timeline');
        return { role: t.getAttribute('role'), min: t.getAttribute('aria-valuemin'),
                 max: t.getAttribute('aria-valuemax'), now: t.getAttribute('aria-valuenow'),
                 text: t.getAttribute('aria-valuetext') };
      });
      const first = await slider();
      assert(first.role === 'slider' && first.min === '0' && first.max === '1887',
             `slider ${JSON.stringify(first)}`);
      assert(first.now === '0' && first.text === 'opening, 0:00 of 1:43', `at the start: ${JSON.stringify(first)}`);
      const entries = await page.evaluate(() => history.length);
      const steps = [['End', 1886, 'finale, 1:43 of 1:43'], ['Home', 0, 'opening, 0:00 of 1:43'],
                     ['PageUp', 73, 'spiral, 0:04 of 1:43'], ['ArrowRight', 164, 'spiral, 0:09 of 1:43'],
                     ['ArrowUp', 255, 'spiral, 0:14 of 1:43'], ['ArrowLeft', 164, 'spiral, 0:09 of 1:43'],
                     ['ArrowDown', 73, 'spiral, 0:04 of 1:43'], ['PageDown', 0, 'opening, 0:00 of 1:43']];
      for (const [key, t, words] of steps) {
        await pressPaused(key);
        await waitTick(t);
        await expectCanvasAt(t, key);
        await page.waitForFunction((want) => window.vortexLinkTick(location.hash) === want, t,
                                   { timeout: 10000, polling: 20 });
        assert(/^#t=\d+:\d\d(\.\d\d?)?$/.test(await page.evaluate(() => location.hash)), `${key}: the link`);
        const now = await slider();
        assert(now.now === String(t) && now.text === words, `${key}: ${JSON.stringify(now)}`);
      }
      assert(await page.evaluate(() => history.length) === entries, 'the seeks added to the history');
      assert(await page.evaluate(() => window.vortexPaused()), 'a key of the slider ended the pause');
    });

    await check('hovering the timeline names the scene and time under the pointer; the title follows the moment on show', async () => {
      const track = await page.locator('#timeline .track').boundingBox();
      await page.mouse.move(track.x + 0.3 * track.width, track.y + track.height / 2);
      const hover = page.locator('#hover');
      assert(await hover.isVisible(), 'no hover text');
      // round(0.3 * 1887) = 566: the torus, 31.09 s in.
      assert(await hover.textContent() === 'torus 0:31', `hover: ${await hover.textContent()}`);
      const box = await hover.boundingBox();
      assert(box.x >= 0 && box.x + box.width <= 1000 && box.y >= 0, `hover at ${JSON.stringify(box)}`);
      await page.mouse.move(track.x + 0.3 * track.width, track.y - 200);
      await page.evaluate(() => { location.hash = '#tick=566'; });
      await waitTick(566);
      await page.waitForFunction(() => document.title.startsWith('vortex \u2014 torus 0:31'), null,
                                 { timeout: 10000 });
      assert((await page.title()).includes('(paused)'), `title: ${await page.title()}`);
    });

    await check('full screen: Escape leaves it and ends the run only outside it; the end screen and its buttons are inside it', async () => {
      await page.locator('#full').click();
      await page.waitForFunction(() => document.fullscreenElement?.id === 'player', null, { timeout: 10000 });
      await page.waitForFunction(() => document.getElementById('full').getAttribute('aria-pressed') === 'true',
                                 null, { timeout: 10000 });
      assert(await page.locator('#full').getAttribute('aria-label') === 'Exit full screen', 'the button does not say full screen');
      assert(await page.locator('#play').isVisible() && await page.locator('#status').isVisible(),
             'no controls in full screen');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.fullscreenElement, null, { timeout: 10000 });
      await page.waitForTimeout(200);
      assert(await page.evaluate(() => window.vortexState) === 'running', 'Escape in full screen ended the run');
      await page.locator('#full').click();
      await page.waitForFunction(() => document.fullscreenElement?.id === 'player', null, { timeout: 10000 });
      // To the end, playing.
      await page.evaluate(() => { location.hash = '#tick=1880'; });
      await waitTick(1880);
      await page.keyboard.press('Pause');
      await page.waitForFunction(() => window.vortexState === 'ended', null, { timeout: RUN_LIMIT_MS });
      const inside = await page.evaluate(() => {
        const full = document.fullscreenElement;
        const again = document.getElementById('again');
        const box = again.getBoundingClientRect();
        return { full: full?.id, contains: !!full && full.contains(again),
                 onTop: document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2) === again };
      });
      assert(inside.full === 'player' && inside.contains && inside.onTop, `end screen: ${JSON.stringify(inside)}`);
      assert(await page.locator('#again-at').textContent() === 'Play from 1:43.3',
             `second button: ${await page.locator('#again-at').textContent()}`);
      await page.locator('#again').click();
      await page.waitForFunction(() => window.vortexState === 'running' && window.vortexTimes.landings.length > 0,
                                 null, { timeout: RUN_LIMIT_MS });
      assert(await page.evaluate(() => window.vortexTimes.landings[0].tick) === 0, 'Play again did not start at 0');
      assert(await page.evaluate(() => location.hash) === '', 'Play again kept the link\'s moment');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.fullscreenElement, null, { timeout: 10000 });
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => window.vortexState === 'ended', null, { timeout: RUN_LIMIT_MS });
    });

    await check('full screen: the controls hide a moment after the pointer stops and show again when it moves or a key is pressed', async () => {
      await page.goto(`${server.url}?idle`);
      await page.waitForFunction(() => window.vortexState === 'running' && window.vortexTick() >= 2, null,
                                 { timeout: RUN_LIMIT_MS });
      await page.locator('#full').click();
      await page.waitForFunction(() => document.fullscreenElement?.id === 'player', null, { timeout: 10000 });
      await page.mouse.move(500, 100);
      const shown = () => page.evaluate(() => !document.getElementById('player').classList.contains('idle'));
      await page.waitForFunction(() => document.getElementById('player').classList.contains('idle'), null,
                                 { timeout: 10000 });
      await page.mouse.move(520, 120);
      assert(await shown(), 'the pointer did not bring the controls back');
      await page.waitForFunction(() => document.getElementById('player').classList.contains('idle'), null,
                                 { timeout: 10000 });
      assert(await page.evaluate(() => getComputedStyle(document.getElementById('controls')).pointerEvents) === 'none',
             'the hidden controls still take the pointer');
      await page.keyboard.press('Shift');
      assert(await shown(), 'a key did not bring the controls back');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.fullscreenElement, null, { timeout: 10000 });
    });

    await check('after a link\'s moment, the end offers "Play from" that moment beside "Play again"', async () => {
      await page.goto(`${server.url}?from#t=1:02.5`);
      await page.waitForFunction(() => window.vortexState === 'running' && window.vortexTimes.landings.length > 0,
                                 null, { timeout: RUN_LIMIT_MS });
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => window.vortexState === 'ended', null, { timeout: RUN_LIMIT_MS });
      const from = page.locator('#again-at');
      assert(await from.isVisible() && await from.textContent() === 'Play from 1:02.5',
             `second button: ${await from.textContent()}`);
      await from.click();
      await page.waitForFunction(() => window.vortexState === 'running' && window.vortexTimes.landings.length > 0,
                                 null, { timeout: RUN_LIMIT_MS });
      assert(await page.evaluate(() => window.vortexTimes.landings[0].tick) === 1137, 'Play from did not land at 1137');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => window.vortexState === 'ended', null, { timeout: RUN_LIMIT_MS });
    });

    await check('?look=crt lays the monitor\'s look over the picture, the native program\'s pixel for pixel; sharp and auto below 1200 lines show none', async () => {
      const t = 700;
      const lookOf = async () => {
        for (let i = 0; i < 100; ++i) {
          const look = await page.evaluate(() => window.vortexLookDigest());
          if (look) return look;
          await page.waitForTimeout(20);
        }
        return null;
      };
      await runUntil(page, `${server.url}?virtual=1&stop=${t}&look=crt`, () => window.vortexStopped === true);
      const look = await lookOf();
      assert(look, 'no look over the picture');
      const { width, height } = look;
      assert(width % 2 === 0 && height % 2 === 0 && height < 1200, `the look at ${width}x${height}`);
      // The native look of the same picture: the first frame of a lossless video of the tick
      // before, whose picture the stop at t leaves, decoded to RGBA.
      const video = join(work, 'look.mkv');
      execFileSync(nativeBinary, ['--start-at', `tick:${t - 1}`, '--end-at', `tick:${t}`, '--video', video,
                                  '--look', 'crt', '--export-size', `${width}x${height}`], { stdio: 'ignore' });
      const rgba = execFileSync('ffmpeg', ['-loglevel', 'error', '-i', video, '-frames:v', '1', '-f', 'rawvideo',
                                           '-pix_fmt', 'rgba', '-'], { maxBuffer: width * height * 4 + 1024 });
      assert(rgba.length === width * height * 4, `the native look has ${rgba.length} bytes`);
      const native = createHash('sha256').update(rgba).digest('hex');
      assert(look.sha256 === native, `the page's look at ${width}x${height} differs from the native one`);
      await page.screenshot({ path: join(shotDir, 'web_look_crt.png') });
      for (const query of ['look=sharp', 'look=auto', '']) {
        await runUntil(page, `${server.url}?virtual=1&stop=${t}&${query}`, () => window.vortexStopped === true);
        await page.waitForTimeout(100);
        assert(await page.evaluate(() => window.vortexLookDigest()) === null, `?${query}: a look over the picture`);
      }
    });

    for (const [width, height] of LAYOUTS) {
      await check(`at ${width}x${height} the picture is as large as fits at 4:3, every control inside the window, none overlapping`, async () => {
        await page.setViewportSize({ width, height });
        await page.goto(`${server.url}?layout=${width}x${height}#t=0:40`);
        await page.waitForFunction(() => window.vortexStatesComplete() && window.vortexTick() >= 728, null,
                                   { timeout: RUN_LIMIT_MS });
        await page.keyboard.press('Pause');
        await page.waitForFunction(() => window.vortexPaused(), null, { timeout: 10000 });
        await page.waitForTimeout(200);
        const layout = await page.evaluate(() => {
          const boxes = [];
          for (const element of document.querySelectorAll(
            '#screen, #timeline, #play, #status, #shot, #full, #keys, #help, #timeline .name')) {
            const style = getComputedStyle(element);
            if (element.getClientRects().length === 0 || style.visibility === 'hidden') continue;
            const b = element.getBoundingClientRect();
            boxes.push({ name: element.id || 'name ' + element.textContent, box: [b.left, b.top, b.right, b.bottom] });
          }
          const names = [...document.querySelectorAll('#timeline .name')].map(
            (n) => [n.textContent, getComputedStyle(n).visibility]);
          return { boxes, names, scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight] };
        });
        await page.screenshot({ path: join(shotDir, `web_layout_${width}x${height}.png`) });
        const find = (name) => layout.boxes.find((b) => b.name === name);
        for (const id of ['screen', 'timeline', 'play', 'status', 'shot', 'full']) assert(find(id), `no ${id}`);
        const [left, top, right, bottom] = find('screen').box;
        const [w, h] = [right - left, bottom - top];
        assert(Math.abs(w / h - 4 / 3) < 0.01, `picture ${w}x${h} is not 4:3`);
        // As large as fits: the whole width, or the whole height above the controls.
        const above = await page.evaluate(() => document.getElementById('controls').getBoundingClientRect().top);
        assert(Math.abs(w - width) < 1 || Math.abs(h - above) < 1, `picture ${w}x${h} in ${width}x${height}`);
        for (const { name, box } of layout.boxes) {
          assert(box[0] >= -0.5 && box[1] >= -0.5 && box[2] <= width + 0.5 && box[3] <= height + 0.5,
                 `${name} at ${box.map(Math.round)} is outside the ${width}x${height} window`);
        }
        const parts = layout.boxes.filter((b) => b.name !== 'timeline');
        for (let i = 0; i < parts.length; ++i) {
          for (let j = i + 1; j < parts.length; ++j) {
            const [a, b] = [parts[i].box, parts[j].box];
            const overlap = Math.min(a[2], b[2]) - Math.max(a[0], b[0]) > 0.5 &&
                            Math.min(a[3], b[3]) - Math.max(a[1], b[1]) > 0.5;
            assert(!overlap, `${parts[i].name} ${a.map(Math.round)} overlaps ${parts[j].name} ${b.map(Math.round)}`);
          }
        }
        // The names inside the timeline: each scene named, or named on hover where space is short.
        assert(layout.names.length === 8, `names ${JSON.stringify(layout.names)}`);
        if (width >= 800) {
          const hidden = layout.names.filter(([, v]) => v === 'hidden').map(([n]) => n);
          assert(hidden.length === 0, `names without room: ${hidden.join(' ')}`);
        }
        assert(layout.scroll[0] <= width, `the page scrolls sideways: ${layout.scroll[0]}`);
      });
    }

    await check('touch: a tap on the picture pauses and plays, a drag on the timeline seeks, a double tap switches full screen', async () => {
      const touchProfile = mkdtempSync(join(tmpdir(), 'vortex-chromium-touch-'));
      const phone = await chromium.launchPersistentContext(touchProfile, {
        executablePath: chromiumPath, headless: true, args, viewport: { width: 375, height: 667 },
        hasTouch: true, isMobile: true,
      });
      try {
        const tab = phone.pages()[0] || (await phone.newPage());
        tab.on('pageerror', (error) => pageErrors.push(String(error)));
        await tab.goto(`${server.url}?touch`);
        await tab.waitForFunction(() => window.vortexStatesComplete() && window.vortexTick() >= 2, null,
                                  { timeout: RUN_LIMIT_MS });
        const picture = await tab.locator('#screen').boundingBox();
        const centre = [picture.x + picture.width / 2, picture.y + picture.height / 2];
        await tab.touchscreen.tap(...centre);
        await tab.waitForFunction(() => window.vortexPaused(), null, { timeout: 10000 });
        await tab.waitForTimeout(500);
        await tab.touchscreen.tap(...centre);
        await tab.waitForFunction(() => !window.vortexPaused(), null, { timeout: 10000 });
        await tab.waitForTimeout(500);
        await tab.touchscreen.tap(...centre);
        await tab.waitForFunction(() => window.vortexPaused(), null, { timeout: 10000 });
        // A drag with one finger from a fifth of the timeline to a half: it lands where it ends.
        const track = await tab.locator('#timeline .track').boundingBox();
        const y = track.y + track.height / 2;
        const cdp = await phone.newCDPSession(tab);
        const touch = (type, x) => cdp.send('Input.dispatchTouchEvent', {
          type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }] });
        await touch('touchStart', track.x + 0.2 * track.width);
        for (const fraction of [0.25, 0.3, 0.4, 0.5]) await touch('touchMove', track.x + fraction * track.width);
        await touch('touchEnd', 0);
        const want = Math.round(0.5 * 1887);
        await tab.waitForFunction((t) => window.vortexTick() === t, want, { timeout: 10000, polling: 10 });
        assert(await tab.evaluate(() => window.vortexPaused()), 'the drag ended the pause');
        await tab.waitForTimeout(500);
        await tab.touchscreen.tap(...centre);
        await tab.waitForTimeout(100);
        await tab.touchscreen.tap(...centre);
        await tab.waitForFunction(() => document.fullscreenElement?.id === 'player', null, { timeout: 10000 });
      } finally {
        await phone.close();
        rmSync(touchProfile, { recursive: true, force: true });
      }
    });

    await check('a seek before its state has come from the worker lands exactly, from an earlier state', async () => {
      // The worker's script arrives late: for those seconds the page has only the run's start.
      await page.route('**/vortex_states.js', async (route) => {
        await new Promise((done) => setTimeout(done, 4000));
        await route.continue();
      });
      try {
        await page.goto(`${server.url}?late#tick=1500`);
        await page.waitForFunction(() => window.vortexState === 'running' && window.vortexTimes.landings.length > 0,
                                   null, { timeout: RUN_LIMIT_MS });
        await page.keyboard.press('Pause');
        await page.waitForFunction(() => window.vortexPaused(), null, { timeout: 10000 });
        await page.evaluate(() => { location.hash = '#tick=1300'; });
        await waitTick(1300);
        assert(!(await page.evaluate(() => window.vortexStatesComplete())), 'the states came too soon for the check');
        await expectCanvasAt(1300, 'before the states');
        await page.waitForFunction(() => window.vortexStatesComplete(), null, { timeout: RUN_LIMIT_MS });
        await pressPaused('PageDown');
        await expectCanvasAt(1739, 'the next scene once the states are there');
      } finally {
        await page.unroute('**/vortex_states.js');
      }
    });

    await check('without the worker the page saves the states itself, and the seeks work as with it', async () => {
      await page.route('**/vortex_states.js', (route) => route.abort());
      try {
        await page.goto(`${server.url}?noworker`);
        await page.waitForFunction(() => window.vortexStatesComplete(), null, { timeout: RUN_LIMIT_MS });
        await page.keyboard.press('Pause');
        await page.waitForFunction(() => window.vortexPaused(), null, { timeout: 10000 });
        await page.evaluate(() => { location.hash = '#tick=600'; });
        await waitTick(600);
        await expectCanvasAt(600, 'without the worker');
        await pressPaused('PageUp');
        await expectCanvasAt(486, 'the scene\'s start without the worker');
      } finally {
        await page.unroute('**/vortex_states.js');
      }
    });

    const launch = (dir, options) => chromium.launchPersistentContext(dir, {
      executablePath: chromiumPath, headless: true, args, ...options });
    await pageChecks({ page, server, check, assert, repo, dist, expectCanvasAt, pressPaused, waitTick,
                       runLimitMs: RUN_LIMIT_MS, launch });

    await check('the page raised no script errors', async () => {
      assert(pageErrors.length === 0, pageErrors.join('\n'));
    });
  } finally {
    if (context) await context.close();
    await server.close();
    rmSync(work, { recursive: true, force: true });
    rmSync(profile, { recursive: true, force: true });
  }
}

try {
  await main();
} catch (error) {
  ++failed;
  console.log(`FAIL set-up\n     ${String(error && error.stack || error)}`);
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
