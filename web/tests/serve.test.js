// The static server of the browser build: types, compression, caching headers and the folder
// it must not leave. Run: node --test web/tests/
'use strict';

const assert = require('node:assert/strict');
const {spawn} = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const {after, before, describe, test} = require('node:test');
const zlib = require('node:zlib');

const {acceptedCodings, parseArgs, startServer} = require('../serve.js');

const kServeJs = path.join(__dirname, '..', 'serve.js');

// A raw GET (the path goes out exactly as written; nothing decodes the body).
function get(port, urlPath, headers = {}, method = 'GET') {
  return new Promise((resolve, reject) => {
    const req = http.request({host: '127.0.0.1', port, path: urlPath, method, headers}, res => {
      const chunks = [];
      res.on('data', c => chunks.push(c));
      res.on('end', () => resolve({status: res.statusCode, headers: res.headers,
                                   body: Buffer.concat(chunks)}));
    });
    req.on('error', reject);
    req.end();
  });
}

// A served folder with one file of each kind the game has, a folder beside it that must stay
// out of reach, and links that point there.
function makeSite() {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'strikepoint-serve-'));
  const root = path.join(top, 'site');
  const outside = path.join(top, 'outside');
  fs.mkdirSync(path.join(root, 'icons'), {recursive: true});
  fs.mkdirSync(path.join(root, 'recast', 'core'), {recursive: true});
  fs.mkdirSync(outside);
  const files = {
    'strikepoint.html': '<!doctype html><title>game</title>',
    'index.html': '<!doctype html><title>index</title>',
    'strikepoint.js': 'var Module = {};\n'.repeat(200),
    'strikepoint.wasm': Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, ...Array(500).fill(7)]),
    'strikepoint.data': Buffer.alloc(4000, 'level '),
    'manifest.webmanifest': '{"name":"Strikepoint"}',
    'icons/strikepoint-192.png': Buffer.from([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]),
    'recast/core/index.mjs': 'export const x = 1;\n',
  };
  for (const [name, content] of Object.entries(files)) fs.writeFileSync(path.join(root, name), content);
  fs.writeFileSync(path.join(outside, 'secret.txt'), 'SECRET');
  fs.symlinkSync(outside, path.join(root, 'link-out'));
  fs.symlinkSync(path.join(outside, 'secret.txt'), path.join(root, 'escape.html'));
  return {top, root, files};
}

describe('serving the game folder', () => {
  let site;
  let server;
  let port;
  before(async () => {
    site = makeSite();
    server = await startServer({root: site.root});
    port = server.address().port;
  });
  after(() => {
    server.close();
    fs.rmSync(site.top, {recursive: true, force: true});
  });

  test('each kind of file comes with its type and its bytes', async () => {
    const cases = [
      ['/strikepoint.html', 'strikepoint.html', 'text/html; charset=utf-8'],
      ['/strikepoint.js', 'strikepoint.js', 'text/javascript; charset=utf-8'],
      ['/recast/core/index.mjs', 'recast/core/index.mjs', 'text/javascript; charset=utf-8'],
      ['/strikepoint.wasm', 'strikepoint.wasm', 'application/wasm'],
      ['/strikepoint.data', 'strikepoint.data', 'application/octet-stream'],
      ['/manifest.webmanifest', 'manifest.webmanifest', 'application/manifest+json'],
      ['/icons/strikepoint-192.png', 'icons/strikepoint-192.png', 'image/png'],
      ['/', 'index.html', 'text/html; charset=utf-8'],
      ['/strikepoint.html?v=3', 'strikepoint.html', 'text/html; charset=utf-8'],
    ];
    for (const [url, name, type] of cases) {
      const res = await get(port, url);
      assert.equal(res.status, 200, url);
      assert.equal(res.headers['content-type'], type, url);
      assert.equal(res.headers['content-encoding'], undefined, url);
      assert.deepEqual(res.body, Buffer.from(site.files[name]), url);
    }
  });

  test('compresses what shrinks when the browser takes gzip, and leaves PNG alone', async () => {
    const wasm = await get(port, '/strikepoint.wasm', {'accept-encoding': 'gzip, deflate'});
    assert.equal(wasm.headers['content-encoding'], 'gzip');
    assert.equal(wasm.headers['vary'], 'Accept-Encoding');
    assert.deepEqual(zlib.gunzipSync(wasm.body), site.files['strikepoint.wasm']);

    const png = await get(port, '/icons/strikepoint-192.png', {'accept-encoding': 'gzip'});
    assert.equal(png.headers['content-encoding'], undefined);
    assert.deepEqual(png.body, site.files['icons/strikepoint-192.png']);

    const refused = await get(port, '/strikepoint.js', {'accept-encoding': 'gzip;q=0'});
    assert.equal(refused.headers['content-encoding'], undefined);
    assert.equal(refused.body.toString(), site.files['strikepoint.js']);
  });

  test('a precompressed twin beside the file is sent when its coding is accepted', async () => {
    const js = site.files['strikepoint.js'];
    fs.writeFileSync(path.join(site.root, 'strikepoint.js.br'), zlib.brotliCompressSync(js));
    fs.writeFileSync(path.join(site.root, 'strikepoint.js.gz'), zlib.gzipSync(js));
    try {
      const br = await get(port, '/strikepoint.js', {'accept-encoding': 'gzip, br'});
      assert.equal(br.headers['content-encoding'], 'br');
      assert.equal(br.headers['content-type'], 'text/javascript; charset=utf-8');
      assert.equal(Number(br.headers['content-length']), br.body.length);
      assert.equal(zlib.brotliDecompressSync(br.body).toString(), js);

      const gz = await get(port, '/strikepoint.js', {'accept-encoding': 'gzip'});
      assert.equal(gz.headers['content-encoding'], 'gzip');
      assert.equal(zlib.gunzipSync(gz.body).toString(), js);
    } finally {
      fs.rmSync(path.join(site.root, 'strikepoint.js.br'));
      fs.rmSync(path.join(site.root, 'strikepoint.js.gz'));
    }
  });

  test('nothing outside the folder is served, by dots or by links', async () => {
    const cases = [
      ['/../outside/secret.txt', [403, 404]],
      ['/%2e%2e/outside/secret.txt', [403, 404]],
      ['/icons/..%2f..%2foutside%2fsecret.txt', [403]],
      ['/icons/%2e%2e%5c%2e%2e%5coutside%5csecret.txt', [403]],
      ['/link-out/secret.txt', [403]],
      ['/escape.html', [403]],
      ['/strikepoint.html%00.png', [400]],
      ['/%E0%A4%A', [400]],
      ['/missing.js', [404]],
      ['/icons', [404]],
    ];
    for (const [url, statuses] of cases) {
      const res = await get(port, url);
      assert.ok(statuses.includes(res.status), `${url}: status ${res.status}`);
      assert.ok(!res.body.toString().includes('SECRET'), url);
    }
  });

  test('asks the browser to check again each time, and answers 304 when nothing changed',
       async () => {
    const first = await get(port, '/strikepoint.data');
    assert.equal(first.headers['cache-control'], 'no-cache');
    assert.ok(first.headers['etag']);
    const again = await get(port, '/strikepoint.data', {'if-none-match': first.headers['etag']});
    assert.equal(again.status, 304);
    assert.equal(again.body.length, 0);

    fs.writeFileSync(path.join(site.root, 'strikepoint.data'), 'changed');
    fs.utimesSync(path.join(site.root, 'strikepoint.data'), new Date(), new Date(Date.now() + 5000));
    try {
      const changed = await get(port, '/strikepoint.data', {'if-none-match': first.headers['etag']});
      assert.equal(changed.status, 200);
      assert.equal(changed.body.toString(), 'changed');
    } finally {
      fs.writeFileSync(path.join(site.root, 'strikepoint.data'), site.files['strikepoint.data']);
    }
  });

  test('HEAD gives the headers alone; other methods are refused', async () => {
    const head = await get(port, '/strikepoint.wasm', {}, 'HEAD');
    assert.equal(head.status, 200);
    assert.equal(Number(head.headers['content-length']), site.files['strikepoint.wasm'].length);
    assert.equal(head.body.length, 0);
    const post = await get(port, '/strikepoint.html', {}, 'POST');
    assert.equal(post.status, 405);
    assert.equal(post.headers['allow'], 'GET, HEAD');
  });
});

test('the command line: defaults, options, and what is wrong with a bad one', () => {
  assert.deepEqual(parseArgs(['out']), {root: 'out', host: '127.0.0.1', port: 8080});
  assert.deepEqual(parseArgs(['--host', '0.0.0.0', 'out', '--port', '0']),
                   {root: 'out', host: '0.0.0.0', port: 0});
  const bad = [
    [[], /no folder/],
    [['out', '--port'], /--port needs a value/],
    [['out', '--port', '80x'], /whole number from 0 to 65535, not '80x'/],
    [['out', '--port', '70000'], /not '70000'/],
    [['out', '--port', '-1'], /not '-1'/],
    [['out', '--verbose'], /unknown option '--verbose'/],
    [['out', 'other'], /one folder only/],
    [['out', '--host', ''], /--host needs an address/],
  ];
  for (const [argv, message] of bad) assert.throws(() => parseArgs(argv), message, argv.join(' '));
});

test('the codings a browser accepts', () => {
  const cases = [
    ['gzip, deflate, br', ['gzip', 'deflate', 'br']],
    ['br;q=1.0, gzip;q=0.8', ['br', 'gzip']],
    ['gzip;q=0, br', ['br']],
    ['', []],
    [undefined, []],
  ];
  for (const [header, codings] of cases)
    assert.deepEqual([...acceptedCodings(header)].sort(), [...codings].sort(), String(header));
});

test('a folder that is not there is named in the error', async () => {
  await assert.rejects(startServer({root: '/nonexistent/strikepoint-out'}),
                       /no folder '\/nonexistent\/strikepoint-out'/);
});

// Runs serve.js as a program until it prints `lines` lines (or exits); returns what it printed.
function runServe(args, lines) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [kServeJs, ...args]);
    let out = '';
    let err = '';
    const finish = code => resolve({out, err, code, child});
    child.stdout.on('data', d => {
      out += d;
      if (out.split('\n').length > lines) finish(null);
    });
    child.stderr.on('data', d => (err += d));
    child.on('exit', code => finish(code));
    child.on('error', reject);
  });
}

test('as a program it prints the address it serves at, and that address serves', async () => {
  const site = makeSite();
  const run = await runServe([site.root, '--port', '0'], 2);
  try {
    const url = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(run.out);
    assert.ok(url, run.out + run.err);
    const res = await get(Number(url[1]), '/strikepoint.html');
    assert.equal(res.status, 200);
  } finally {
    run.child.kill();
    fs.rmSync(site.top, {recursive: true, force: true});
  }
});

test('as a program it stops with the reason on a bad command line', async () => {
  const cases = [
    [['--port', 'x'], 2, /--port wants a whole number.*\nusage:/s],
    [['/nonexistent/strikepoint-out', '--port', '0'], 1, /no folder/],
  ];
  for (const [args, code, message] of cases) {
    const run = await runServe(args, Infinity);
    assert.equal(run.code, code, args.join(' '));
    assert.match(run.err, message);
  }
});
