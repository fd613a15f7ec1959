#!/usr/bin/env node
// A phone's journey through the browser build, by touch only, in headless Chromium: the menu,
// a mission (move, fire), a hidden page, a reload, the portrait cover and offline play, with a
// screenshot at each step and the load and frame times printed.
//   node --experimental-websocket web/tests/browser_test.js <output folder> <screenshot folder>
//        [--chromium PATH]
// Exits non-zero naming the step that failed.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const {Browser} = require('./cdp.js');
const {startServer} = require('../serve.js');

const kLandscape = {width: 915, height: 412, screenOrientation: {type: 'landscapePrimary', angle: 90}};
const kPortrait = {width: 412, height: 915, screenOrientation: {type: 'portraitPrimary', angle: 0}};
const kPhone = {deviceScaleFactor: 2.625, mobile: true};
// The menu's way to the first mission of the first mode, by the labels drawn on the buttons
// (mission buttons read their number: "1" is the first mission of the town).
const kWayToMission = ['PLAY', 'SINGLE', 'TOWN', '1', 'SELECT'];
const kTimedFrames = 300;
// What a second running copy of the game logs when the first holds the progress.
const kInUse = 'is in use by another running copy';
const kHoldMs = 150;  // a finger stays down over a few frames, as a person's tap does

// Put in each document before the game's scripts: counts visibility changes, and times every
// animation-frame callback (the game's main loop runs in them).
const kProbe = `(() => {
  const probe = window.journeyProbe = {visibility: [], busy: [], work: [], recording: false};
  document.addEventListener('visibilitychange', () => probe.visibility.push(document.visibilityState));
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = callback => request(time => {
    const start = performance.now();
    try {
      callback(time);
    } finally {
      if (probe.recording) {
        probe.busy.push(performance.now() - start);
        const status = window.Module && Module.strikepoint && Module.strikepoint.status;
        if (status && typeof status.work_ms === 'number') probe.work.push(status.work_ms);
      }
    }
  });
})();`;

const kStatus = 'Module.strikepoint && Module.strikepoint.status';
const kSoundState = '(Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : "missing")';

function parseArgs(argv) {
  const positional = [];
  let chromium = process.env.CHROMIUM || null;
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--chromium') {
      if (i + 1 >= argv.length) throw new Error('--chromium needs a path');
      chromium = argv[++i];
    } else if (argv[i].startsWith('-')) {
      throw new Error(`unknown option '${argv[i]}'`);
    } else {
      positional.push(argv[i]);
    }
  }
  if (positional.length !== 2) throw new Error('give the output folder and the screenshot folder');
  return {output: positional[0], shots: positional[1], chromium};
}

// The chromium to drive: the one given, else the one on PATH.
function findChromium(given) {
  if (given) {
    if (!fs.existsSync(given)) throw new Error(`no chromium at '${given}'`);
    return given;
  }
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {
      // not in this folder
    }
  }
  throw new Error('chromium is not installed (tools/web/setup installs it)');
}

function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

const seconds = ms => `${(ms / 1000).toFixed(1)} s`;
const sleep = ms => new Promise(r => setTimeout(r, ms));

class Journey {
  constructor(browser, page, server, shots) {
    this.browser = browser;
    this.page = page;
    this.server = server;
    this.url = `http://127.0.0.1:${server.address().port}/strikepoint.html`;
    this.shots = shots;
    this.shotCount = 0;
    this.console = [];
    this.timings = [];
  }

  // Nothing can reach the server after this, whatever the browser's emulation covers.
  stopServer() {
    this.server.closeAllConnections();
    return new Promise(r => this.server.close(r));
  }

  async screenshot(name, page = this.page) {
    const file = path.join(this.shots, `${String(++this.shotCount).padStart(2, '0')}-${name}.png`);
    await page.screenshot(file);
  }

  status() {
    return this.page.evaluate(kStatus);
  }

  // Waits for the status to meet `condition` (a JS expression over `s`); returns the status.
  waitForStatus(what, condition, timeoutMs) {
    return this.page.waitFor(what, `(s => s && (${condition}) && s)(${kStatus})`, timeoutMs);
  }

  async setPhone(orientation) {
    await this.page.send('Emulation.setDeviceMetricsOverride', {...kPhone, ...orientation});
  }

  // Taps the centre of the button labelled `label` once it shows.
  async tap(label, timeoutMs = 20000) {
    const point = await this.page.waitFor(`a button '${label}'`,
                                          `Module.strikepoint.buttonPoint(${JSON.stringify(label)})`,
                                          timeoutMs);
    await this.page.tap(point.x, point.y, kHoldMs);
    return point;
  }

  async control(name) {
    const point = await this.page.evaluate(`Module.strikepoint.controlPoint(${JSON.stringify(name)})`);
    if (!point) throw new Error(`the mission shows no '${name}' control`);
    return point;
  }

  // The menu shows: its first scene after the splash, with PLAY or the reward panel up.
  async waitForMenu() {
    await this.waitForStatus('the menu', 's.scene_index === 1', 60000);
    await this.page.waitFor('PLAY or COLLECT on the menu',
                            'Module.strikepoint.buttonPoint("PLAY") || Module.strikepoint.buttonPoint("COLLECT")',
                            30000);
  }
}

// Ways the game can fail to load, each in a tab of its own, and what the page must then say.
const kLoadFailures = [
  {
    what: 'no WebGL 2',
    prepare: tab => tab.send('Page.addScriptToEvaluateOnNewDocument', {source: `(() => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
      };
    })();`}),
    message: /no WebGL 2/,
  },
  {
    what: 'the wasm blocked',
    prepare: async tab => {
      await tab.send('Network.enable');
      await tab.send('Network.setBypassServiceWorker', {bypass: true});
      await tab.send('Network.setBlockedURLs', {urls: ['*strikepoint.wasm']});
    },
    message: /The game could not load: Failed to fetch/,
  },
];

// Each step: a name for the report, and what it does; the first that throws ends the journey.
const kSteps = [
  ['the page loads, and a tap on the splash brings the menu', async j => {
    const started = Date.now();
    const parsed = j.page.nextEvent('Page.domContentEventFired', 30000);
    await j.page.send('Page.navigate', {url: j.url});
    await parsed;
    await j.screenshot('loading');
    await j.waitForStatus('the game to publish its status', 's.frame > 0', 60000);
    j.timings.push(`page load → first game frame (splash) ${seconds(Date.now() - started)}`);
    await j.screenshot('splash');
    // The browser holds sound back until a gesture: the first tap is what must start it.
    j.soundBeforeTap = await j.page.evaluate(kSoundState);
    // A player taps the splash away.
    const view = await j.page.evaluate('[innerWidth, innerHeight]');
    await j.page.tap(view[0] / 2, view[1] / 2, kHoldMs);
    await j.waitForMenu();
    j.timings.push(`page load → menu (the splash tapped away) ${seconds(Date.now() - started)}`);
    j.journeyStarted = started;
    await j.screenshot('menu');
  }],
  ['COLLECT on the reward panel pays the reward', async j => {
    const reward = await j.page.evaluate('Module.strikepoint.buttonPoint("COLLECT")');
    if (!reward) {
      console.log('  (no reward panel: already collected)');
      return;
    }
    const before = (await j.status()).coins;
    await j.tap('COLLECT');
    await j.waitForStatus('more coins', `s.coins > ${before}`, 10000);
    await j.screenshot('reward-collected');
  }],
  ['the menu leads by taps to a mission', async j => {
    for (const label of kWayToMission) {
      await j.page.waitFor(`a button '${label}'`,
                           `Module.strikepoint.buttonPoint(${JSON.stringify(label)})`, 20000);
      await j.screenshot(`before-${/^\d+$/.test(label) ? `mission-${label}` : label}`);
      await j.tap(label);
    }
    await j.waitForStatus('a running mission with a player', 's.mission && s.player && !s.paused', 90000);
    j.timings.push(`page load → first mission frame ${seconds(Date.now() - j.journeyStarted)}`);
    await j.screenshot('mission');
    await j.page.waitFor('the screen wake lock during the mission',
                         'Module.strikepoint.screenKeptAwake()', 10000);
  }],
  ['the taps started the sound and went fullscreen', async j => {
    if (j.soundBeforeTap !== 'suspended')
      throw new Error(`before any tap the audio context was ${j.soundBeforeTap}, not suspended`);
    await j.page.waitFor('the audio context to run', `${kSoundState} === 'running'`, 10000);
    await j.page.waitFor('fullscreen', 'document.fullscreenElement !== null', 10000);
  }],
  ['a joystick drag moves the player', async j => {
    const before = (await j.status()).player;
    const stick = await j.control('joystick');
    // Up the screen, a step each few frames, then held while the player walks.
    await j.page.fingerDown(stick.x, stick.y);
    for (let step = 1; step <= 10; ++step) {
      await sleep(30);
      await j.page.fingerMove(stick.x, stick.y - 7 * step);
    }
    await sleep(1500);
    await j.screenshot('walking');
    await j.page.fingerUp();
    const after = (await j.status()).player;
    const metres = Math.hypot(after[0] - before[0], after[2] - before[2]);
    if (!(metres > 1))
      throw new Error(`the player moved ${metres.toFixed(2)} m (from ${before} to ${after})`);
    console.log(`  the player walked ${metres.toFixed(1)} m`);
  }],
  ['a FIRE tap fires a round', async j => {
    const before = (await j.status()).ammo;
    if (typeof before !== 'number') throw new Error(`the status has no ammo count (${before})`);
    const fire = await j.control('FIRE');
    await j.page.tap(fire.x, fire.y, kHoldMs);
    await j.waitForStatus('fewer rounds', `s.ammo < ${before}`, 10000);
    await j.screenshot('fired');
  }],
  ['the canvas draws at most 2 pixels per CSS pixel, and 1 when limited to it', async j => {
    const css = await j.page.evaluate('[innerWidth, innerHeight, devicePixelRatio]');
    const drawable = ratio => `s.drawable && Math.abs(s.drawable[0] - ${css[0] * ratio}) <= 1 && ` +
                              `Math.abs(s.drawable[1] - ${css[1] * ratio}) <= 1`;
    const full = Math.min(css[2], 2);
    await j.waitForStatus(`a drawable of ${css[0] * full}x${css[1] * full}`, drawable(full), 10000);
    await j.page.evaluate('Module.strikepoint.setPixelRatioLimit(1)');
    await j.waitForStatus(`a drawable of ${css[0]}x${css[1]} at the limit 1`, drawable(1), 10000);
    await j.page.evaluate('Module.strikepoint.setPixelRatioLimit(2)');
    await j.waitForStatus(`a drawable of ${css[0] * full}x${css[1] * full} again`, drawable(full), 10000);
  }],
  [`frame times over ${kTimedFrames} mission frames`, async j => {
    await j.page.evaluate('journeyProbe.busy = []; journeyProbe.work = []; journeyProbe.recording = true');
    const started = Date.now();
    await j.page.waitFor(`${kTimedFrames} frames`, `journeyProbe.busy.length >= ${kTimedFrames}`, 180000);
    const elapsed = Date.now() - started;
    const {busy, work} = await j.page.evaluate(
        '(journeyProbe.recording = false, {busy: journeyProbe.busy, work: journeyProbe.work})');
    const ms = v => v.toFixed(1);
    let line = `main thread per mission frame: median ${ms(quantile(busy, 0.5))} ms, ` +
               `p95 ${ms(quantile(busy, 0.95))} ms over ${busy.length} frames ` +
               `(${(busy.length / (elapsed / 1000)).toFixed(1)} frames/s)`;
    if (work.length)
      line += `; the game's own work_ms: median ${ms(quantile(work, 0.5))}, p95 ${ms(quantile(work, 0.95))}`;
    j.timings.push(line);
  }],
  ['a hidden page pauses the mission and saves', async j => {
    const saves = await j.page.evaluate('Module.strikepoint.saves.count');
    const other = await j.browser.newPage();
    await j.browser.activate(other);
    await j.page.waitFor('visibilitychange to hidden', 'journeyProbe.visibility.includes("hidden")', 10000);
    await j.page.waitFor('a save sync after hiding', `Module.strikepoint.saves.count > ${saves}`, 10000);
    await j.browser.activate(j.page);
    await j.browser.closePage(other);
    await j.page.waitFor('the page to show again', 'document.visibilityState === "visible"', 10000);
    await j.waitForStatus('the mission paused', 's.paused', 10000);
    await j.screenshot('paused-after-hidden');
  }],
  ['a second tab of the game is told the progress is in use, and the first keeps saving', async j => {
    const second = await j.browser.newPage();
    try {
      await second.send('Runtime.enable');
      const told = second.nextEvent('Runtime.consoleAPICalled', 60000,
                                    e => e.args.some(a => String(a.value).includes(kInUse)));
      await second.send('Page.navigate', {url: j.url});
      await told;
      await j.screenshot('second-tab', second);
    } finally {
      await j.browser.closePage(second);
    }
    await j.browser.activate(j.page);
    const saves = await j.page.evaluate('Module.strikepoint.saves.count');
    await j.page.evaluate('Module._strikepoint_flush()');
    const sync = await j.page.waitFor('a save sync in the first tab',
                                      `Module.strikepoint.saves.count > ${saves} && Module.strikepoint.saves`,
                                      10000);
    if (!sync.ok) throw new Error(`the first tab's save failed: ${sync.message}`);
  }],
  ['progress is kept after a reload', async j => {
    const before = (await j.status()).coins;
    await j.page.send('Page.reload', {});
    await j.waitForMenu();
    const after = (await j.status()).coins;
    if (after !== before) throw new Error(`${before} coins before the reload, ${after} after`);
    if (await j.page.evaluate('Module.strikepoint.buttonPoint("COLLECT")'))
      throw new Error('the reward panel shows again after the reload');
    await j.screenshot('menu-after-reload');
  }],
  ['the built-in player clears a mission in the page, and a reload keeps it', async j => {
    // The page's address is its command line: the autopilot plays the town's first mission.
    await j.page.send('Page.navigate', {url: `${j.url}?autopilot&mode=1&missions=1&seed=3`});
    await j.waitForStatus('mission 1 cleared', 's.cleared[0] >= 1', 240000);
    await j.screenshot('autopilot-cleared');
    await j.page.send('Page.navigate', {url: j.url});
    await j.waitForMenu();
    const cleared = (await j.status()).cleared[0];
    if (cleared !== 1) throw new Error(`after the reload ${cleared} town missions are cleared, not 1`);
    // By touch: the next mission is open now.
    for (const label of ['PLAY', 'SINGLE', 'TOWN']) await j.tap(label);
    await j.page.waitFor('mission 2 open', 'Module.strikepoint.buttonPoint("2")', 20000);
    await j.screenshot('grid-after-the-clear');
    await j.tap('2');
    await j.page.waitFor('the gun selection of mission 2', 'Module.strikepoint.buttonPoint("SELECT")', 20000);
    await j.screenshot('mission-2-open');
  }],
  ['portrait shows the turn-your-phone cover', async j => {
    await j.setPhone(kPortrait);
    await j.waitForStatus('the cover', 's.cover', 10000);
    await j.screenshot('portrait-cover');
    await j.setPhone(kLandscape);
    await j.waitForStatus('the cover gone', '!s.cover', 10000);
  }],
  ['a page that cannot load the game says why', async j => {
    for (const {what, prepare, message} of kLoadFailures) {
      const tab = await j.browser.newPage();
      try {
        await tab.send('Page.enable');
        await prepare(tab);
        await tab.send('Page.navigate', {url: j.url});
        const shown = await tab.waitFor(`the error screen (${what})`,
            '!document.getElementById("error").hidden && document.getElementById("error-text").textContent',
            30000);
        if (!message.test(shown)) throw new Error(`${what}: the error screen says '${shown}'`);
        await j.screenshot(`error-${what.replace(/\W+/g, '-')}`, tab);
      } finally {
        await j.browser.closePage(tab);
      }
    }
  }],
  ['offline, a reload still plays', async j => {
    await j.page.waitFor('the service worker to control the page',
                         'navigator.serviceWorker.controller !== null', 30000);
    await j.page.send('Network.enable');
    await j.page.send('Network.emulateNetworkConditions',
                      {offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
    await j.stopServer();
    await j.page.send('Page.reload', {});
    await j.waitForMenu();
    await j.screenshot('offline-menu');
  }],
];

async function main() {
  let options;
  try {
    options = parseArgs(process.argv.slice(2));
  } catch (e) {
    console.error(`browser journey: ${e.message}\nusage: node --experimental-websocket web/tests/browser_test.js <output folder> <screenshot folder> [--chromium PATH]`);
    return 2;
  }
  const page = path.join(options.output, 'strikepoint.html');
  if (!fs.existsSync(page)) {
    console.error(`browser journey: no ${page}: build the web target 'strikepoint' first`);
    return 1;
  }
  let chromium;
  try {
    chromium = findChromium(options.chromium);
  } catch (e) {
    console.error(`browser journey: ${e.message}`);
    return 1;
  }
  fs.mkdirSync(options.shots, {recursive: true});
  for (const f of fs.readdirSync(options.shots))
    if (/^\d\d-.*\.png$/.test(f)) fs.rmSync(path.join(options.shots, f));

  const server = await startServer({root: options.output});
  const browser = await Browser.launch(chromium);
  let failed = null;
  let journey = null;
  try {
    // As a person would allow it: the page keeps the screen on during a mission.
    await browser.connection.send('Browser.setPermission', {
      permission: {name: 'screen-wake-lock'}, setting: 'granted',
      origin: `http://127.0.0.1:${server.address().port}`,
    });
    const tab = await browser.newPage();
    journey = new Journey(browser, tab, server, options.shots);
    await tab.send('Page.enable');
    await tab.send('Runtime.enable');
    tab.on('Runtime.consoleAPICalled', e => journey.console.push(
        `${e.type}: ${e.args.map(a => a.value ?? a.description).join(' ')}`));
    tab.on('Runtime.exceptionThrown', e => journey.console.push(
        `exception: ${e.exceptionDetails.exception?.description || e.exceptionDetails.text}`));
    await tab.send('Page.addScriptToEvaluateOnNewDocument', {source: kProbe});
    await journey.setPhone(kLandscape);
    await tab.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});

    for (const [name, run] of kSteps) {
      const started = Date.now();
      try {
        await run(journey);
      } catch (e) {
        failed = {name, error: e};
        break;
      }
      console.log(`ok: ${name} (${seconds(Date.now() - started)})`);
    }
    if (failed) {
      await journey.screenshot('failed').catch(() => {});
      const last = await journey.status().catch(() => null);
      console.error(`browser journey FAILED at step '${failed.name}': ${failed.error.message}`);
      console.error(`last status: ${JSON.stringify(last)}`);
      console.error(`the page's last console lines:\n  ${journey.console.slice(-25).join('\n  ')}`);
    }
  } catch (e) {
    failed = {name: 'setting up the browser', error: e};
    console.error(`browser journey FAILED while setting up the browser: ${e.message}`);
  } finally {
    await browser.close();
    if (server.listening) server.close();
  }
  if (journey) for (const line of journey.timings) console.log(`timing: ${line}`);
  if (failed) return 1;
  console.log(`browser journey: all ${kSteps.length} steps passed; screenshots in ${options.shots}`);
  return 0;
}

// Stopped from outside (a timeout): exit, so the browser is ended with this process.
for (const signal of ['SIGINT', 'SIGTERM']) process.once(signal, () => process.exit(130));
main().then(code => process.exit(code), e => {
  console.error(`browser journey: ${e.stack || e}`);
  process.exit(1);
});
