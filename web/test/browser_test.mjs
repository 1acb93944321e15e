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
