// The page in headless Chromium against the native program: on the virtual clock the canvas
// at several ticks equals the native --png-at snapshots of those ticks, pixel for pixel;
// the picture is 4:3 with sharp pixels; Escape ends the run (and does not with Shift, Ctrl or
// Alt held); the page offers to play again. Prints "N passed, M failed"; exits 1 on failure.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, existsSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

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
// A hang guard for each page run, not a speed requirement.
const RUN_LIMIT_MS = 180000;

let passed = 0;
let failed = 0;
async function check(name, body) {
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
    context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath, headless: true, args, viewport: { width: 1000, height: 600 },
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

    // The native program's picture as the counter first reaches t, made once per tick.
    const nativeAt = (t) => {
      if (!existsSync(snapshot(t))) {
        execFileSync(nativeBinary, ['--png-at', String(t), snapshot(t)], { stdio: 'ignore' });
      }
      return decodePng(readFileSync(snapshot(t)));
    };
    const tickNow = () => page.evaluate(() => window.vortexTick());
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
      // The start of the demo, by either kind of link.
      for (const [link, away] of [['#t=0:00', '#tick=400'], ['#tick=0', '#tick=400']]) {
        await page.evaluate((to) => { location.hash = to; }, away);
        await waitTick(400);
        await page.evaluate((to) => { location.hash = to; }, link);
        await waitTick(0);
        await expectCanvasAt(0, link);
      }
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
        () => [...document.querySelectorAll('#timeline .mark span')].map((span) => span.textContent));
      assert(names.join(' ') === 'opening spiral torus face sweeps bath particles finale',
             `marks: ${names.join(' ')}`);
      const box = await page.locator('#timeline').boundingBox();
      const y = box.y + box.height / 2;
      const landed = async (what) => {
        const hash = await page.evaluate(() => location.hash);
        assert(/^#t=\d+:\d\d\.\d\d?$/.test(hash), `${what}: the link is '${hash}'`);
        const t = await page.evaluate((fragment) => window.vortexLinkTick(fragment), hash);
        await waitTick(t);
        await expectCanvasAt(t, `${what} (${hash})`);
      };
      for (const fraction of [0.03, 0.2, 0.3, 0.4, 0.54, 0.6, 0.7, 0.8, 0.95]) {
        await page.mouse.click(box.x + fraction * box.width, y);
        await landed(`a click at ${fraction} of the timeline`);
      }
      await page.mouse.move(box.x + 0.1 * box.width, y);
      await page.mouse.down();
      for (const fraction of [0.2, 0.35, 0.5, 0.7]) {
        await page.mouse.move(box.x + fraction * box.width, y, { steps: 4 });
      }
      await page.mouse.up();
      await landed('a drag to 0.7 of the timeline');
      const status = await page.locator('#status').textContent();
      assert(/^particles 1:\d\d \(paused\)$/.test(status), `status: ${status}`);
    });

    await check('the screenshot button saves the picture on show under the name F12 gives it', async () => {
      const t = await tickNow();
      const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#shot').click()]);
      const name = download.suggestedFilename();
      assert(name === `vortex-tick-${String(t).padStart(6, '0')}.png`, `saved as ${name}`);
      const file = join(work, name);
      await download.saveAs(file);
      const saved = decodePng(readFileSync(file));
      const native = nativeAt(t);
      compareRgba(saved.rgba, native.rgba, 320);
      assert(readFileSync(file).includes(Buffer.from('pHYs')), 'no pHYs chunk');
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
