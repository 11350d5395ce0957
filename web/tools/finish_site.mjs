// The last step of the page's build, on the copied site: draws the icons the manifest lists, lists in the
// page's head the files its start needs (preloads), writes the service worker with the list of versioned
// files (each with its hash), and writes a .br and a .gz beside every text and wasm file, for a server that
// sends them to browsers that accept them.
// Usage: node web/tools/finish_site.mjs SITE_DIR
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { drawIcon, encodePng } from './icon.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = process.argv[2];
if (!site) {
  console.error('usage: node web/tools/finish_site.mjs SITE_DIR');
  process.exit(2);
}

// The icons, at the sizes and for the purposes the manifest gives.
const manifest = JSON.parse(readFileSync(join(site, 'manifest.webmanifest'), 'utf8'));
for (const icon of manifest.icons) {
  const [w, h] = icon.sizes.split('x').map(Number);
  if (w !== h || !(w > 0)) throw new Error(`manifest icon ${icon.src}: square sizes only, not ${icon.sizes}`);
  const file = join(site, icon.src);
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, encodePng(w, h, drawIcon(w, { maskable: (icon.purpose || '').includes('maskable') })));
}

// The page asks for every file its first frame needs at once, from its head: the module, its wasm, and
// every ES module its entry reaches (imports and string-literal dynamic imports, followed through the
// site), so no file waits for the one that imports it. Found from the code at each build, the list never
// goes stale; a finished page (this step run again) gets its list replaced, not doubled.
const PRELOAD_BEGIN = '<!-- preloads, written by the build -->';
const PRELOAD_END = '<!-- end of preloads -->';
function moduleGraph(entry) {
  const seen = [];
  const queue = [entry];
  while (queue.length) {
    const rel = queue.shift();
    if (seen.includes(rel)) continue;
    seen.push(rel);
    const text = readFileSync(join(site, rel), 'utf8');
    for (const m of text.matchAll(/\bfrom\s*['"](\.{1,2}\/[^'"]+)['"]|\bimport\s*\(?\s*['"](\.{1,2}\/[^'"]+)['"]/g)) {
      const url = new URL(m[1] || m[2], `file:///${rel}`).pathname.slice(1);
      if (!existsSync(join(site, url))) throw new Error(`${rel} imports ${m[1] || m[2]}, which the site does not hold`);
      queue.push(url);
    }
  }
  return seen;
}
{
  const file = join(site, 'index.html');
  let html = readFileSync(file, 'utf8');
  const begin = html.indexOf(PRELOAD_BEGIN);
  if (begin >= 0) html = html.slice(0, begin) + html.slice(html.indexOf(PRELOAD_END) + PRELOAD_END.length + 1);
  const entry = html.match(/<script type="module" src="([^"]+)"><\/script>/)?.[1];
  if (!entry) throw new Error('index.html has no module script to start from');
  const links = [
    '<link rel="preload" href="busgame.wasm" as="fetch" type="application/wasm" crossorigin>',
    '<link rel="preload" href="busgame.js" as="script">',
    ...moduleGraph(entry).map((rel) => `<link rel="modulepreload" href="${rel}">`),
  ];
  const at = html.indexOf('<link');
  html = `${html.slice(0, at)}${PRELOAD_BEGIN}\n${links.join('\n')}\n${PRELOAD_END}\n${html.slice(at)}`;
  writeFileSync(file, html);
}

// Everything the game needs to start, offline too: not the tests' own files, not the precompressed
// copies, and not the worker itself (the browser keeps that one).
function walk(dir) {
  const out = [];
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) out.push(...walk(path));
    else out.push(path);
  }
  return out;
}
const skip = (rel) => rel === 'sw.js' || rel.startsWith('scripts/') || /\.(gz|br)$/.test(rel) || rel.startsWith('.');
const files = walk(site).map((p) => relative(site, p).split(sep).join('/')).filter((rel) => !skip(rel)).sort();
const entries = files.map((rel) => ({
  url: rel,
  integrity: `sha256-${createHash('sha256').update(readFileSync(join(site, rel))).digest('base64')}`,
}));
const version = createHash('sha256').update(JSON.stringify(entries)).digest('hex').slice(0, 16);
const worker = readFileSync(join(here, '..', 'sw.js'), 'utf8');
const head = `// Written by the build: this version's files and their hashes.\n` +
  `const VERSION = '${version}';\nconst FILES = ${JSON.stringify(entries, null, 1)};\n\n`;
writeFileSync(join(site, 'sw.js'), head + worker);

// Precompressed copies, where they save something. Rewritten only when the file is newer than its copy.
const compressible = /\.(html|js|mjs|css|wasm|json|webmanifest|svg|txt)$/;
let raw = 0, br = 0;
for (const rel of [...files, 'sw.js']) {
  if (!compressible.test(rel)) continue;
  const path = join(site, rel);
  const bytes = readFileSync(path);
  raw += bytes.length;
  const copies = [
    ['.br', () => brotliCompressSync(bytes, { params: {
      [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } })],
    ['.gz', () => gzipSync(bytes, { level: 9 })],
  ];
  for (const [ext, make] of copies) {
    let fresh = false;
    try { fresh = statSync(path + ext).mtimeMs >= statSync(path).mtimeMs; } catch { /* none yet */ }
    if (!fresh) {
      const packed = make();
      if (packed.length < bytes.length) writeFileSync(path + ext, packed);
      else rmSync(path + ext, { force: true });
    }
    if (ext === '.br') {
      try { br += statSync(path + ext).size; } catch { br += bytes.length; }
    }
  }
}
console.log(`site finished: version ${version}, ${entries.length} files kept offline, ` +
  `${(raw / 1e6).toFixed(2)} MB of text and wasm, ${(br / 1e6).toFixed(2)} MB brotli`);
