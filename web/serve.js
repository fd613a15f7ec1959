#!/usr/bin/env node
// Serves the browser build's output folder (build/web/src/app) to a browser on this machine, or
// with --host 0.0.0.0 to a phone on the same network. Node's built-ins only.
//   node web/serve.js <folder> [--host 127.0.0.1] [--port 8080]
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.png': 'image/png',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
};
// PNG is compressed already; everything else of the game's shrinks well.
const kCompressible = new Set(['.html', '.js', '.mjs', '.wasm', '.data', '.webmanifest', '.json',
                               '.css', '.svg', '.txt']);
// The precompressed twins looked for beside a file, best first.
const kPrecompressed = [{coding: 'br', suffix: '.br'}, {coding: 'gzip', suffix: '.gz'}];

const kUsage = 'usage: node web/serve.js <folder> [--host ADDRESS] [--port N]';

// Reads the command line; throws an Error naming what is wrong.
function parseArgs(argv) {
  const options = {root: null, host: '127.0.0.1', port: 8080};
  for (let i = 0; i < argv.length; ++i) {
    const arg = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${arg} needs a value`);
      return argv[++i];
    };
    if (arg === '--host') {
      options.host = value();
      if (options.host === '') throw new Error('--host needs an address');
    } else if (arg === '--port') {
      const text = value();
      const port = Number(text);
      if (!/^\d+$/.test(text) || port > 65535)
        throw new Error(`--port wants a whole number from 0 to 65535, not '${text}'`);
      options.port = port;
    } else if (arg.startsWith('-')) {
      throw new Error(`unknown option '${arg}'`);
    } else if (options.root !== null) {
      throw new Error(`one folder only ('${options.root}' and '${arg}' given)`);
    } else {
      options.root = arg;
    }
  }
  if (options.root === null) throw new Error('no folder given');
  return options;
}

// The codings the browser takes, from its Accept-Encoding header ("gzip;q=0" refuses gzip).
function acceptedCodings(header) {
  const codings = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map(p => p.trim()).find(p => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) codings.add(name);
  }
  return codings;
}

class HttpError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

// The real path of a regular file inside the real root, or null when there is none; a path that
// leaves the root (by .. or by a symbolic link) is refused.
function fileInside(realRoot, candidate) {
  let real;
  try {
    real = fs.realpathSync(candidate);
  } catch {
    return null;
  }
  if (real !== realRoot && !real.startsWith(realRoot + path.sep))
    throw new HttpError(403, 'outside the served folder');
  return real;
}

// The file a request's path names, with its stats: a folder stands for its index.html.
function resolveRequest(realRoot, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    throw new HttpError(400, 'malformed path');
  }
  if (decoded.includes('\0')) throw new HttpError(400, 'malformed path');
  if (decoded.split(/[\\/]/).includes('..')) throw new HttpError(403, 'outside the served folder');
  let real = fileInside(realRoot, path.join(realRoot, decoded));
  if (real === null) throw new HttpError(404, 'not found');
  let stat = fs.statSync(real);
  if (stat.isDirectory()) {
    real = fileInside(realRoot, path.join(real, 'index.html'));
    if (real === null) throw new HttpError(404, 'not found');
    stat = fs.statSync(real);
  }
  if (!stat.isFile()) throw new HttpError(404, 'not found');
  return {file: real, stat};
}

// The body to send: a precompressed twin the browser accepts, the file gzipped on the way, or
// the file as it is.
function chooseBody(realRoot, file, stat, codings) {
  const ext = path.extname(file).toLowerCase();
  if (kCompressible.has(ext)) {
    for (const {coding, suffix} of kPrecompressed) {
      if (!codings.has(coding)) continue;
      const twin = fileInside(realRoot, file + suffix);
      if (twin === null) continue;
      const twinStat = fs.statSync(twin);
      if (twinStat.isFile()) return {file: twin, size: twinStat.size, coding, gzipHere: false};
    }
    if (codings.has('gzip')) return {file, size: null, coding: 'gzip', gzipHere: true};
  }
  return {file, size: stat.size, coding: null, gzipHere: false};
}

function sendError(res, status, message) {
  res.writeHead(status, {'Content-Type': 'text/plain; charset=utf-8', 'Cache-Control': 'no-store'});
  res.end(`${status} ${message}\n`);
}

function handle(realRoot, req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.setHeader('Allow', 'GET, HEAD');
    return sendError(res, 405, 'only GET and HEAD');
  }
  let target;
  try {
    target = resolveRequest(realRoot, new URL(req.url, 'http://host').pathname);
  } catch (e) {
    if (e instanceof HttpError) return sendError(res, e.status, e.message);
    throw e;
  }
  const {file, stat} = target;
  // Weak: the same tag stands for the file however it is encoded on the way.
  const etag = `W/"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
  const ext = path.extname(file).toLowerCase();
  const headers = {
    'Content-Type': kTypes[ext] || 'application/octet-stream',
    // Always asked again (answered 304 when unchanged): the service worker keeps the offline
    // copy, and a stale service_worker.js would keep an old build alive.
    'Cache-Control': 'no-cache',
    'ETag': etag,
    'Last-Modified': stat.mtime.toUTCString(),
    'X-Content-Type-Options': 'nosniff',
  };
  if (kCompressible.has(ext)) headers['Vary'] = 'Accept-Encoding';
  if (req.headers['if-none-match'] === etag) {
    res.writeHead(304, headers);
    return res.end();
  }
  const body = chooseBody(realRoot, file, stat, acceptedCodings(req.headers['accept-encoding']));
  if (body.coding) headers['Content-Encoding'] = body.coding;
  if (body.size !== null) headers['Content-Length'] = body.size;
  res.writeHead(200, headers);
  if (req.method === 'HEAD') return res.end();
  const stream = fs.createReadStream(body.file);
  stream.on('error', e => res.destroy(e));
  if (body.gzipHere) stream.pipe(zlib.createGzip()).pipe(res);
  else stream.pipe(res);
}

// Starts serving `root`; resolves to the listening server once it listens.
function startServer({root, host = '127.0.0.1', port = 0}) {
  let realRoot;
  try {
    realRoot = fs.realpathSync(root);
  } catch {
    return Promise.reject(new Error(`no folder '${root}' to serve`));
  }
  if (!fs.statSync(realRoot).isDirectory())
    return Promise.reject(new Error(`'${root}' is not a folder`));
  const server = http.createServer((req, res) => {
    try {
      handle(realRoot, req, res);
    } catch (e) {
      console.error(`serve: ${req.method} ${req.url}: ${e.message}`);
      if (!res.headersSent) sendError(res, 500, 'server error');
      else res.destroy();
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', e => reject(new Error(`cannot listen on ${host}:${port}: ${e.message}`)));
    server.listen(port, host, () => resolve(server));
  });
}

// The addresses a phone on the same network can reach this machine at.
function networkAddresses() {
  return Object.values(os.networkInterfaces())
    .flat()
    .filter(a => a && a.family === 'IPv4' && !a.internal)
    .map(a => a.address);
}

async function main() {
  let options;
  try {
    options = parseArgs(process.argv.slice(2));
  } catch (e) {
    console.error(`serve: ${e.message}\n${kUsage}`);
    process.exit(2);
  }
  let server;
  try {
    server = await startServer(options);
  } catch (e) {
    console.error(`serve: ${e.message}`);
    process.exit(1);
  }
  const {port} = server.address();
  const wildcard = options.host === '0.0.0.0' || options.host === '::';
  const hosts = wildcard ? ['127.0.0.1', ...networkAddresses()] : [options.host];
  console.log(`serving ${path.resolve(options.root)} at:`);
  for (const host of hosts) console.log(`  http://${host.includes(':') ? `[${host}]` : host}:${port}/`);
  if (wildcard)
    console.log('(over plain http a phone gets no offline copy: service workers need https or localhost)');
}

if (require.main === module) main();

module.exports = {parseArgs, acceptedCodings, startServer};
