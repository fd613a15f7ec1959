// A small client of Chromium's DevTools protocol: starts a headless browser, talks to it over
// its WebSocket and drives pages through sessions. Needs a global WebSocket (node 22, or node 20
// run with --experimental-websocket).
'use strict';

const {spawn} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const kCommandTimeoutMs = 60000;

// One WebSocket to the browser; commands are answered by id, events go to listeners.
class Connection {
  constructor(socket) {
    this.socket = socket;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = new Set();
    this.closed = null;
    socket.addEventListener('message', e => this.receive(JSON.parse(e.data)));
    socket.addEventListener('close', () => this.fail(new Error('the browser closed the connection')));
  }

  static open(url) {
    if (typeof WebSocket === 'undefined')
      throw new Error('node has no WebSocket: run node 22, or node 20 with --experimental-websocket');
    return new Promise((resolve, reject) => {
      const socket = new WebSocket(url);
      socket.addEventListener('open', () => resolve(new Connection(socket)), {once: true});
      socket.addEventListener('error', () => reject(new Error(`cannot connect to ${url}`)),
                              {once: true});
    });
  }

  receive(message) {
    if (message.id === undefined) {
      for (const listener of [...this.listeners]) listener(message);
      return;
    }
    const waiter = this.pending.get(message.id);
    if (!waiter) return;
    this.pending.delete(message.id);
    clearTimeout(waiter.timer);
    if (message.error)
      waiter.reject(new Error(`${waiter.method}: ${message.error.message}` +
                              (message.error.data ? ` (${message.error.data})` : '')));
    else waiter.resolve(message.result);
  }

  fail(error) {
    this.closed = error;
    for (const waiter of this.pending.values()) {
      clearTimeout(waiter.timer);
      waiter.reject(new Error(`${waiter.method}: ${error.message}`));
    }
    this.pending.clear();
  }

  send(method, params = {}, sessionId = undefined) {
    if (this.closed) return Promise.reject(new Error(`${method}: ${this.closed.message}`));
    const id = this.nextId++;
    const message = {id, method, params};
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${method}: no answer in ${kCommandTimeoutMs / 1000} s`));
      }, kCommandTimeoutMs);
      this.pending.set(id, {method, resolve, reject, timer});
      this.socket.send(JSON.stringify(message));
    });
  }

  // Calls listener(params) for each event `method` (of one session, when given); returns the
  // function that stops it.
  on(method, listener, sessionId = undefined) {
    const filter = m => {
      if (m.method === method && (sessionId === undefined || m.sessionId === sessionId))
        listener(m.params);
    };
    this.listeners.add(filter);
    return () => this.listeners.delete(filter);
  }

  close() {
    this.socket.close();
  }
}

function finger(x, y) {
  return {x, y, id: 1, radiusX: 4, radiusY: 4, force: 1};
}

// A page (tab) the browser shows, reached through its own session.
class Page {
  constructor(connection, targetId, sessionId) {
    this.connection = connection;
    this.targetId = targetId;
    this.sessionId = sessionId;
  }

  send(method, params = {}) {
    return this.connection.send(method, params, this.sessionId);
  }

  on(method, listener) {
    return this.connection.on(method, listener, this.sessionId);
  }

  // The value of a JS expression in the page (promises awaited); a thrown error rejects.
  async evaluate(expression) {
    const {result, exceptionDetails} = await this.send('Runtime.evaluate', {
      expression, returnByValue: true, awaitPromise: true,
    });
    if (exceptionDetails) {
      const detail = exceptionDetails.exception?.description || exceptionDetails.text;
      throw new Error(`in the page: ${detail}`);
    }
    return result.value;
  }

  // Polls `expression` until it gives a truthy value, which it returns; throws after timeoutMs
  // naming `what` and the last value seen.
  async waitFor(what, expression, timeoutMs, intervalMs = 100) {
    const end = Date.now() + timeoutMs;
    let last;
    for (;;) {
      try {
        last = await this.evaluate(expression);
        if (last) return last;
      } catch (e) {
        last = e.message;  // the page may be between two documents
      }
      if (Date.now() > end)
        throw new Error(`waited ${timeoutMs / 1000} s for ${what}; last: ${JSON.stringify(last)}`);
      await new Promise(r => setTimeout(r, intervalMs));
    }
  }

  // Resolves with the params of the next event `method` that `accept` takes; rejects after
  // timeoutMs.
  nextEvent(method, timeoutMs, accept = () => true) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        stop();
        reject(new Error(`no ${method} that was waited for in ${timeoutMs / 1000} s`));
      }, timeoutMs);
      const stop = this.on(method, params => {
        if (!accept(params)) return;
        clearTimeout(timer);
        stop();
        resolve(params);
      });
    });
  }

  async screenshot(file) {
    const {data} = await this.send('Page.captureScreenshot', {format: 'png'});
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
  }

  // One finger on the touch screen, at CSS pixels of the page.
  fingerDown(x, y) {
    return this.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [finger(x, y)]});
  }

  fingerMove(x, y) {
    return this.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: [finger(x, y)]});
  }

  fingerUp() {
    return this.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  }

  // A tap: down at (x, y), held for holdMs, lifted.
  async tap(x, y, holdMs) {
    await this.fingerDown(x, y);
    await new Promise(r => setTimeout(r, holdMs));
    await this.fingerUp();
  }
}

// A headless Chromium of its own, with a throwaway profile.
class Browser {
  constructor(child, connection, profile) {
    this.child = child;
    this.connection = connection;
    this.profile = profile;
  }

  static async launch(executable, extraArgs = []) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'strikepoint-chromium-'));
    const args = [
      '--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--remote-debugging-port=0', `--user-data-dir=${profile}`, '--no-first-run',
      '--no-default-browser-check', '--disable-background-networking', '--mute-audio',
      // Root in a container has no usable sandbox.
      ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []),
      ...extraArgs, 'about:blank',
    ];
    const child = spawn(executable, args, {stdio: ['ignore', 'ignore', 'pipe']});
    // However this process ends, its browser ends with it.
    const killChild = () => {
      child.kill('SIGKILL');
      fs.rmSync(profile, {recursive: true, force: true});
    };
    process.once('exit', killChild);
    child.once('exit', () => process.removeListener('exit', killChild));
    const url = await new Promise((resolve, reject) => {
      let err = '';
      const timer = setTimeout(() => reject(new Error(`${executable} gave no DevTools address in 30 s:\n${err}`)), 30000);
      child.on('error', e => {
        clearTimeout(timer);
        reject(new Error(`cannot start ${executable}: ${e.message}`));
      });
      child.on('exit', code => {
        clearTimeout(timer);
        reject(new Error(`${executable} exited (${code}) before it listened:\n${err}`));
      });
      child.stderr.on('data', d => {
        err += d;
        const m = /DevTools listening on (ws:\/\/\S+)/.exec(err);
        if (m) {
          clearTimeout(timer);
          resolve(m[1]);
        }
      });
    }).catch(e => {
      child.kill('SIGKILL');
      fs.rmSync(profile, {recursive: true, force: true});
      throw e;
    });
    child.stderr.resume();
    return new Browser(child, await Connection.open(url), profile);
  }

  // A new tab showing `url`, with a session attached to it.
  async newPage(url = 'about:blank') {
    const {targetId} = await this.connection.send('Target.createTarget', {url});
    const {sessionId} = await this.connection.send('Target.attachToTarget', {targetId, flatten: true});
    return new Page(this.connection, targetId, sessionId);
  }

  async activate(page) {
    await this.connection.send('Target.activateTarget', {targetId: page.targetId});
  }

  async closePage(page) {
    await this.connection.send('Target.closeTarget', {targetId: page.targetId});
  }

  async close() {
    const exited = new Promise(r => this.child.once('exit', r));
    try {
      await this.connection.send('Browser.close');
    } catch {
      this.child.kill('SIGKILL');
    }
    await Promise.race([exited, new Promise(r => setTimeout(r, 5000))]);
    if (this.child.exitCode === null) this.child.kill('SIGKILL');
    fs.rmSync(this.profile, {recursive: true, force: true});
  }
}

module.exports = {Browser, Connection, Page};
