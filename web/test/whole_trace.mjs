// Runs the page's module (vortex.js and vortex.wasm, as web/build.sh builds them) over the
// whole run in node and prints its trace in the form of `vortex --trace`, which it must match
// byte for byte (tests/data/reference-trace.txt):
//   node web/test/whole_trace.mjs [DIR]      DIR holding vortex.js (default build-web/)
// The status is the run's (0 when it ended as the demo ends), 2 when the module is missing.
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

// CRC-32 (the polynomial of zlib's crc32, reflected), as the trace gives it.
const crcTable = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; ++i) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return ((c ^ 0xffffffff) >>> 0).toString(16).padStart(8, '0');
}

const kinds = ['hold', 'tick', 'tick_if'];
const lines = ['# n\tkind\tt\tpixels_crc\tpalette_crc'];
// The module's script is CommonJS, which a directory whose package.json says "module" would
// not load as such: it is run as one here.
const loaded = { exports: {} };
new Function('module', 'exports', 'require', '__dirname', '__filename', readFileSync(script, 'utf8'))(
  loaded, loaded.exports, createRequire(script), dir, script);
const createVortex = loaded.exports;
const module = await createVortex({
  noInitialRun: true,
  // Handed over whole: the module would fetch a URL, which a path in node is not.
  wasmBinary: readFileSync(path.join(dir, 'vortex.wasm')),
  onTraceWait: (kind, ticks, pixels, palette) => {
    lines.push(`${lines.length}\t${kinds[kind]}\t${ticks}\t${crc32(pixels)}\t${crc32(palette)}`);
  },
  onTraceEnd: (ticks, pixels, palette) => {
    lines.push(`end\t${ticks}\t${crc32(pixels)}\t${crc32(palette)}`);
  },
  print: (line) => console.error(line),
  printErr: (line) => console.error(line),
});
const status = module._vortex_whole_trace();
process.stdout.write(lines.join('\n') + '\n');
process.exitCode = status;
