// The service worker's build stamp: a new one whenever a file kept offline changes, the same one
// for the same files, and a clear stop when the output folder is not a game's.
'use strict';

const assert = require('node:assert/strict');
const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {test} = require('node:test');

const kWeb = path.join(__dirname, '..');
const kCmake = process.env.CMAKE_COMMAND || 'cmake';

function stamp(outputDir) {
  const run = spawnSync(kCmake, [`-DSOURCE=${path.join(kWeb, 'service_worker.js')}`,
                                 `-DOUTPUT_DIR=${outputDir}`, '-P',
                                 path.join(kWeb, 'stamp_service_worker.cmake')],
                        {encoding: 'utf8'});
  if (run.error) throw run.error;
  if (run.status !== 0) return {error: run.stderr};
  const worker = fs.readFileSync(path.join(outputDir, 'service_worker.js'), 'utf8');
  const files = /const kGameFiles = \[([^\]]*)\]/.exec(worker)[1];
  return {worker, cache: /const kCache = '([^']*)';/.exec(worker)[1],
          files: [...files.matchAll(/'([^']*)'/g)].map(m => m[1])};
}

function makeOutput() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'strikepoint-stamp-'));
  for (const name of ['index.html', 'strikepoint.html', 'strikepoint.js', 'strikepoint.wasm', 'strikepoint.data',
                      'manifest.webmanifest'])
    fs.writeFileSync(path.join(dir, name), `${name} of build 1`);
  fs.mkdirSync(path.join(dir, 'icons'));
  fs.writeFileSync(path.join(dir, 'icons', 'strikepoint-192.png'), 'icon');
  fs.mkdirSync(path.join(dir, 'recast', 'core'), {recursive: true});
  fs.writeFileSync(path.join(dir, 'recast', 'core', 'index.mjs'), 'export {};');
  return dir;
}

test('the worker keeps every file of the output the game loads', t => {
  const dir = makeOutput();
  t.after(() => fs.rmSync(dir, {recursive: true, force: true}));
  fs.writeFileSync(path.join(dir, 'strikepoint.html.gz'), 'not loaded by the page');
  assert.deepEqual(stamp(dir).files, [
    './', 'index.html', 'strikepoint.html', 'strikepoint.js', 'strikepoint.wasm',
    'strikepoint.data', 'manifest.webmanifest', 'icons/strikepoint-192.png',
    'recast/core/index.mjs',
  ]);
});

test('the cache name follows the files the worker keeps', t => {
  const dir = makeOutput();
  t.after(() => fs.rmSync(dir, {recursive: true, force: true}));
  const first = stamp(dir);
  assert.match(first.cache, /^strikepoint-[0-9a-f]{16}$/);
  assert.ok(!first.worker.includes('@'), 'a placeholder is left in the worker');
  assert.equal(stamp(dir).cache, first.cache, 'the same files gave another stamp');

  const changes = ['strikepoint.wasm', 'strikepoint.data', 'icons/strikepoint-192.png',
                   'recast/core/index.mjs'];
  let last = first.cache;
  for (const name of changes) {
    fs.appendFileSync(path.join(dir, name), ' changed');
    const next = stamp(dir).cache;
    assert.notEqual(next, last, `a changed ${name} kept the stamp`);
    last = next;
  }
});

test('an output folder without the game is refused, naming what is missing', t => {
  const dir = makeOutput();
  t.after(() => fs.rmSync(dir, {recursive: true, force: true}));
  fs.rmSync(path.join(dir, 'strikepoint.data'));
  const run = stamp(dir);
  assert.match(run.error || '', /no strikepoint\.data in/);
  assert.ok(!fs.existsSync(path.join(dir, 'service_worker.js')));
});
