// A plain static file server for the built page (no special headers, nothing but files). Where the build
// left a compressed copy beside a file (FILE.br, FILE.gz) and the browser accepts that encoding, the copy
// is sent. Every answer has a validator, so a browser (and the page's service worker) asks again cheaply.
// Usage: node web/serve.mjs DIR [--host 127.0.0.1] [--port 8080]
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { extname, join, normalize, resolve, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.json': 'application/json', '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png', '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json',
};

// The encodings the request accepts, by its Accept-Encoding header (q=0 refuses one).
function accepted(header = '') {
  const ok = new Set();
  for (const part of String(header).split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) ok.add(name);
  }
  return ok;
}

// The copy to send: brotli, then gzip, if accepted and not older than the file itself; else the file.
function representation(file, stat, acceptHeader) {
  const ok = accepted(acceptHeader);
  for (const [encoding, ext] of [['br', '.br'], ['gzip', '.gz']]) {
    if (!ok.has(encoding) && !ok.has('*')) continue;
    try {
      const copy = statSync(file + ext);
      if (copy.isFile() && copy.mtimeMs >= stat.mtimeMs) return { path: file + ext, stat: copy, encoding };
    } catch { /* no such copy */ }
  }
  return { path: file, stat, encoding: null };
}

/** Serves `root` on host:port (`compressed: false` ignores the copies); resolves with the server once it listens. */
export function serve(root, { host = '127.0.0.1', port = 8080, compressed = true } = {}) {
  const base = resolve(root);
  const server = createServer((req, res) => {
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end('bad address');
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(base, path));
    if (file !== base && !file.startsWith(base + sep)) {
      res.writeHead(403).end('forbidden');
      return;
    }
    let stat;
    try {
      stat = statSync(file);
    } catch {
      res.writeHead(404).end('not found');
      return;
    }
    if (!stat.isFile()) {
      res.writeHead(404).end('not found');
      return;
    }
    const sent = representation(file, stat, compressed ? req.headers['accept-encoding'] : '');
    const etag = `"${stat.size.toString(36)}-${Math.floor(stat.mtimeMs).toString(36)}-${sent.encoding || 'id'}"`;
    const headers = { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache',
      ETag: etag, Vary: 'Accept-Encoding' };
    if (sent.encoding) headers['Content-Encoding'] = sent.encoding;
    const asked = req.headers['if-none-match'];
    if (asked && asked.split(',').some((t) => t.trim().replace(/^W\//, '') === etag)) {
      res.writeHead(304, headers).end();
      return;
    }
    headers['Content-Length'] = sent.stat.size;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') res.end();
    else createReadStream(sent.path).pipe(res);
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => ok(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  const dir = args.find((a, i) => !a.startsWith('--') && !(i > 0 && args[i - 1].startsWith('--')));
  const opt = (name, dflt) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : dflt; };
  if (!dir) {
    console.error('usage: node web/serve.mjs DIR [--host HOST] [--port PORT]');
    process.exit(2);
  }
  const host = opt('--host', '127.0.0.1');
  const port = Number(opt('--port', '8080'));
  serve(dir, { host, port }).then(() => {
    const shown = host === '0.0.0.0' ? '<this machine\'s address>' : host;
    console.log(`The game is served on http://${shown}:${port}/ (Ctrl-C stops it)`);
  }, (e) => {
    console.error(`could not serve on ${host}:${port}: ${e.message}`);
    process.exit(1);
  });
}
