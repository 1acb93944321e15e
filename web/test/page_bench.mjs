// The page's start and seeks in headless Chromium beside the window's (the native seek
// benchmark): the time to the first picture, to every state saved, and the farthest seek of
// every stretch between two saved states (to the tick where the next state is saved), paused.
// Prints Markdown tables. Run with web/bench.sh, which builds what is missing.
//   node web/test/page_bench.mjs [loads] [repetitions]
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

import { serveDirectory } from './static_server.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const dist = process.env.VORTEX_WEB_DIST || join(repo, 'web/dist');
const nativeBench = process.env.VORTEX_BENCH || join(repo, 'build/vortex_bench');
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
const loads = Number(process.argv[2] || 5);
const repetitions = Number(process.argv[3] || 3);
const LIMIT_MS = 180000;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (v) => (v >= 10 ? v.toFixed(0) : v.toFixed(1));
const SCENES = ['opening', 'spiral', 'torus', 'face', 'sweeps', 'bath', 'particles', 'finale'];

// The window's side: the native seek benchmark, fastest of its repetitions, in ms of CPU.
function windowFigures() {
  if (!existsSync(nativeBench)) return null;
  const output = execFileSync(nativeBench, [
    '--benchmark_filter=seek/', '--benchmark_format=json', `--benchmark_repetitions=${repetitions}`,
    '--benchmark_min_time=0.05'], { maxBuffer: 1 << 26, stdio: ['ignore', 'pipe', 'ignore'] });
  // The aggregates' spread of a constant counter is written NaN, which JSON lacks.
  const json = JSON.parse(output.toString().replace(/\bNaN\b/g, 'null'));
  const seeks = new Map();
  let record = Infinity;
  for (const b of json.benchmarks) {
    if (b.run_type !== 'iteration') continue;
    const time = b.cpu_time * (b.time_unit === 'ms' ? 1 : b.time_unit === 'us' ? 1e-3 : 1e-6);
    if (b.name.startsWith('seek/record_checkpoints')) { record = Math.min(record, time); continue; }
    const match = /^seek\/scene(\d+)_pass(\d+)_to_(\d+)/.exec(b.name);
    if (!match) continue;
    const key = `${match[1]} ${b.from}`;
    seeks.set(key, Math.min(seeks.get(key) ?? Infinity, time));
  }
  return { record, seeks };
}

async function main() {
  // The window's figures first, so that the browser does not compete with them.
  const window = windowFigures();
  const server = await serveDirectory(dist);
  const profile = mkdtempSync(join(tmpdir(), 'vortex-bench-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath, headless: true, args, viewport: { width: 1280, height: 800 },
  });
  try {
    const page = context.pages()[0] || (await context.newPage());
    // Start-up: the first picture and the last state, from the start of the navigation.
    const starts = { first: [], states: [], virtualFirst: [], linkFirst: [], tickFirst: [] };
    for (let i = 0; i < loads; ++i) {
      await page.goto(`${server.url}?load=${i}`);
      await page.waitForFunction(() => window.vortexStatesComplete(), null, { timeout: LIMIT_MS });
      const t = await page.evaluate(() => window.vortexTimes);
      starts.first.push(t.firstPicture);
      starts.states.push(t.statesDone);
      // A link far into the run: its first picture is the moment's, fast-forwarded from the
      // start before any state has come.
      await page.goto(`${server.url}?link=${i}#t=1:30`);
      await page.waitForFunction(() => window.vortexTimes.firstPicture > 0, null, { timeout: LIMIT_MS });
      starts.linkFirst.push(await page.evaluate(() => window.vortexTimes.firstPicture));
      await page.goto(`${server.url}?far=${i}#tick=1850`);
      await page.waitForFunction(() => window.vortexTimes.firstPicture > 0, null, { timeout: LIMIT_MS });
      starts.tickFirst.push(await page.evaluate(() => window.vortexTimes.firstPicture));
      await page.goto(`${server.url}?virtual=1&load=${i}`);
      await page.waitForFunction(() => window.vortexTimes.firstPicture > 0, null, { timeout: LIMIT_MS });
      starts.virtualFirst.push(await page.evaluate(() => window.vortexTimes.firstPicture));
    }
    // The seeks: paused, once every state is there.
    await page.goto(`${server.url}?seeks`);
    await page.waitForFunction(() => window.vortexStatesComplete() && window.vortexTick() >= 2, null,
                               { timeout: LIMIT_MS });
    await page.keyboard.press('Pause');
    await page.waitForFunction(() => window.vortexPaused(), null, { timeout: 10000 });
    const stretches = await page.evaluate(() => {
      const m = window.vortexModule();
      const list = [];
      const count = m._vortex_state_count();
      for (let i = 0; i < count; ++i) {
        const from = m._vortex_state_tick(i);
        const to = i + 1 < count ? m._vortex_state_tick(i + 1) : m._vortex_run_end() - 1;
        if (to > from) list.push({ scene: m._vortex_state_scene(i), from, to });
      }
      return list;
    });
    for (const stretch of stretches) {
      stretch.page = [];
      for (let r = 0; r < repetitions; ++r) {
        // Away first, so that every seek is a real one.
        for (const tick of [stretch.from === 0 ? stretch.to + 1 : 0, stretch.to]) {
          const took = await page.evaluate(async (t) => {
            const times = window.vortexTimes;
            const n = times.landings.length;
            const start = performance.now();
            window.vortexModule()._vortex_seek(t);
            while (times.landings.length === n) await new Promise((done) => setTimeout(done, 0));
            return times.landings[n].at - start;
          }, tick);
          if (tick === stretch.to) stretch.page.push(took);
        }
      }
    }
    console.log('## Start-up (ms from the start of the navigation; median of ' + loads + ' loads, range)\n');
    console.log('| | Page | Window |');
    console.log('|---|---:|---:|');
    const range = (v) => `${ms(median(v))} (${ms(Math.min(...v))} to ${ms(Math.max(...v))})`;
    console.log(`| First picture | ${range(starts.first)} | after the states: ${window ? ms(window.record) : '—'} |`);
    console.log(`| First picture, \`#t=1:30\` | ${range(starts.linkFirst)} | — |`);
    console.log(`| First picture, \`#tick=1850\` | ${range(starts.tickFirst)} | — |`);
    console.log(`| First picture, \`?virtual=1\` (the module's own start) | ${range(starts.virtualFirst)} | — |`);
    console.log(`| Every state saved (the worker) | ${range(starts.states)} | ${window ? ms(window.record) : '—'} |`);
    console.log('\n## Farthest seek of each stretch (ms), worst per scene: the window\'s fastest CPU time ' +
                'of ' + repetitions + ', the page\'s fastest and median of ' + repetitions + ' (wall time ' +
                'from the request to the landing), and its slowest single seek\n');
    console.log('| Scene | Stretches | Window | Page, fastest | Page, median | Page, slowest single |');
    console.log('|---|---:|---:|---:|---:|---:|');
    let worstPage = 0;
    let worstWindow = 0;
    for (let scene = 1; scene <= 8; ++scene) {
      const own = stretches.filter((s) => s.scene === scene);
      if (own.length === 0) continue;
      const page = Math.max(...own.map((s) => median(s.page)));
      const fastest = Math.max(...own.map((s) => Math.min(...s.page)));
      const single = Math.max(...own.flatMap((s) => s.page));
      const native = window ? Math.max(...own.map((s) => window.seeks.get(`${scene} ${s.from}`) ?? NaN)) : NaN;
      worstPage = Math.max(worstPage, page);
      worstWindow = Math.max(worstWindow, Number.isNaN(native) ? 0 : native);
      console.log(`| ${SCENES[scene - 1]} | ${own.length} | ${Number.isNaN(native) ? '—' : ms(native)} | ` +
                  `${ms(fastest)} | ${ms(page)} | ${ms(single)} |`);
    }
    console.log(`\nWorst farthest seek (median): page ${ms(worstPage)} ms, window ${ms(worstWindow)} ms.`);
    if (process.env.VORTEX_BENCH_EACH) {
      for (const s of stretches) console.log(`${SCENES[s.scene - 1]} ${s.from}-${s.to}: ${s.page.map(ms).join(' ')}`);
    }
  } finally {
    await context.close();
    await server.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

await main();
