// Runs the page's module (vortex.js and vortex.wasm, as web/build.sh builds them) over the
// whole run in node and prints its trace in the form of `vortex --trace`, which it must match
// byte for byte (tests/data/reference-trace.txt):
//   node web/test/whole_trace.mjs [DIR]      DIR holding vortex.js (default build-web/)
// The status is the run's (0 when it ended as the demo ends), 2 when the module is missing or
// fails to load.
import { createRequire } from 'node:module';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const dir = path.resolve(process.argv[2] || path.join(here, '..', '..', 'build-web'));
const script = path.join(dir, 'vortex.js');
if (!existsSync(script)) {
  console.error(`whole_trace.mjs: ${script} is missing: run web/build.sh`);
  process.exit(2);
}

const hex = (crc) => crc.toString(16).padStart(8, '0');
const kinds = ['hold', 'tick', 'tick_if'];
const lines = ['# n\tkind\tt\tpixels_crc\tpalette_crc'];
// The module's script is CommonJS, which a directory whose package.json says "module" would
// not load as such: it is run as one here.
async function wholeTrace() {
  const loaded = { exports: {} };
  new Function('module', 'exports', 'require', '__dirname', '__filename', readFileSync(script, 'utf8'))(
    loaded, loaded.exports, createRequire(script), dir, script);
  const module = await loaded.exports({
    noInitialRun: true,
    // Handed over whole: the module would fetch a URL, which a path in node is not.
    wasmBinary: readFileSync(path.join(dir, 'vortex.wasm')),
    onTraceWait: (kind, ticks, pixels, palette) => {
      lines.push(`${lines.length}\t${kinds[kind]}\t${ticks}\t${hex(pixels)}\t${hex(palette)}`);
    },
    onTraceEnd: (ticks, pixels, palette) => lines.push(`end\t${ticks}\t${hex(pixels)}\t${hex(palette)}`),
    print: (line) => console.error(line),
    printErr: (line) => console.error(line),
  });
  return module._vortex_whole_trace();
}

try {
  const status = await wholeTrace();
  process.stdout.write(lines.join('\n') + '\n');
  process.exitCode = status;
} catch (error) {
  // One line: an error's own would quote the module's script, a line of its whole length.
  console.error(`whole_trace.mjs: ${dir}: ${String(error && error.message || error).slice(0, 300)}`);
  process.exitCode = 2;
}
