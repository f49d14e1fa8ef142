// What the web page's tests and benchmark share: a static server of their
// own on 127.0.0.1, headless Chromium driven over its DevTools protocol,
// screenshots as pixels, and 24-bit BMP pictures.
import { spawn, execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve as resolvePath } from 'node:path';

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.bmp': 'image/bmp', '.png': 'image/png' };

// Serves files from `files(path)`: a Buffer, null for 404 Not Found, or a
// function (request, response) that answers as it likes (slowly, never,
// or cut off). Counts the requests and the bytes sent.
export async function startServer(files) {
  const sent = { requests: 0, bytes: 0, paths: [] };
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const body = files(path);
    sent.requests += 1;
    sent.paths.push(path);
    if (typeof body === 'function') {
      body(request, response);
      return;
    }
    if (!body) {
      response.writeHead(404, 'Not Found', { 'Content-Type': 'text/plain' });
      response.end('Not Found');
      return;
    }
    sent.bytes += body.length;
    response.writeHead(200, { 'Content-Type': types[extname(path)] || 'application/octet-stream',
                              'Content-Length': body.length, 'Cache-Control': 'no-store' });
    response.end(body);
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  // Requests still open (a server that never answers) end with it.
  return { origin, sent, close: () => new Promise(resolve => { server.close(resolve); server.closeAllConnections(); }) };
}

// The files of a built page folder by path, with `overrides` taking their
// place (a Buffer, or null for a file that is not there).
export function pageFiles(folder, overrides = {}) {
  return path => {
    if (path in overrides)
      return overrides[path];
    try {
      const file = join(folder, path);
      return statSync(file).isFile() ? readFileSync(file) : null;
    } catch {
      return null;
    }
  };
}

// Headless Chromium with GL in software (SwiftShader), one page, driven
// over the DevTools protocol.
export async function startBrowser({ width = 380, height = 324 } = {}) {
  // The profile and every temporary file of the browser's go into one
  // folder, removed when it closes.
  const base = mkdtempSync(join(tmpdir(), 'greeting-chromium-'));
  const profile = join(base, 'profile'), temporary = join(base, 'tmp');
  mkdirSync(temporary);
  const child = spawn('chromium', [
    '--headless=new', '--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--no-first-run', '--no-default-browser-check', '--hide-scrollbars', '--force-device-scale-factor=1',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    `--window-size=${width},${height}`, `--user-data-dir=${profile}`, '--remote-debugging-port=0', 'about:blank',
  ], {
    stdio: ['ignore', 'ignore', 'pipe'],
    detached: true, // a process group of its own, ended with the test process whatever happens
    env: { ...process.env, TMPDIR: temporary, HOME: base, XDG_CONFIG_HOME: join(base, 'config'), XDG_CACHE_HOME: join(base, 'cache') },
  });
  const endGroup = () => { try { process.kill(-child.pid, 'SIGKILL'); } catch {} };
  // A test process that ends without closing the browser takes it, and its
  // folder, with it.
  const endAll = () => { endGroup(); try { rmSync(base, { recursive: true, force: true }); } catch {} };
  process.on('exit', endAll);
  const endpoint = await new Promise((resolve, reject) => {
    let text = '';
    child.stderr.on('data', chunk => {
      text += chunk;
      const found = text.match(/DevTools listening on (ws:\/\/\S+)/);
      if (found)
        resolve(found[1]);
    });
    child.on('exit', code => reject(new Error(`chromium ended (${code}): ${text}`)));
  });
  const socket = new WebSocket(endpoint);
  await new Promise((resolve, reject) => { socket.onopen = resolve; socket.onerror = reject; });
  let nextId = 1;
  const waiting = new Map();
  const listeners = new Map(); // event name -> callbacks
  socket.onmessage = event => {
    const message = JSON.parse(event.data);
    if (message.method)
      for (const listener of listeners.get(message.method) || [])
        listener(message.params);
    const call = waiting.get(message.id);
    if (!call)
      return;
    waiting.delete(message.id);
    message.error ? call.reject(new Error(JSON.stringify(message.error))) : call.resolve(message.result);
  };
  // No call waits for ever: a page that hangs fails the test instead.
  const send = (method, params = {}, sessionId = undefined) => new Promise((resolve, reject) => {
    const id = nextId++;
    const timer = setTimeout(() => { waiting.delete(id); reject(new Error(`no answer to ${method} in 30 s`)); }, 30000);
    waiting.set(id, { resolve: value => { clearTimeout(timer); resolve(value); }, reject: error => { clearTimeout(timer); reject(error); } });
    socket.send(JSON.stringify({ id, method, params, sessionId }));
  });
  const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
  const page = (method, params) => send(method, params, sessionId);
  await page('Page.enable');
  await page('Runtime.enable');
  await page('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });

  const browser = {
    page,
    // Its DevTools port, for a tool that drives it too (Lighthouse).
    port: Number(new URL(endpoint).port),
    // A call to the browser itself, not its page (Browser.setDownloadBehavior).
    send,
    // Calls `listener(params)` at every event `method` (Network.requestWillBeSent).
    on(method, listener) { listeners.set(method, [...(listeners.get(method) || []), listener]); },
    processGroup: child.pid, // the browser and every process it starts
    async open(url) {
      await page('Page.navigate', { url });
      await eventually(() => browser.evaluate(`location.href === ${JSON.stringify(url)} && document.readyState === 'complete'`),
                       `${url} loaded`);
    },
    async evaluate(expression) {
      const { result, exceptionDetails } = await page('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
      if (exceptionDetails)
        throw new Error(`${expression}: ${exceptionDetails.exception?.description || exceptionDetails.text}`);
      return result.value;
    },
    async resize(w, h) { await page('Emulation.setDeviceMetricsOverride', { width: w, height: h, deviceScaleFactor: 1, mobile: false }); },
    // The page as a person sees it: { width, height, at(x, y) -> [r, g, b] }.
    async screenshot() {
      const { data } = await page('Page.captureScreenshot', { format: 'png' });
      return decodePng(Buffer.from(data, 'base64'));
    },
    async click(x, y, clickCount = 1) {
      for (const type of ['mousePressed', 'mouseReleased'])
        await page('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount });
    },
    async close() {
      const exited = new Promise(resolve => child.exitCode !== null ? resolve() : child.on('exit', resolve));
      await send('Browser.close').catch(endGroup);
      await exited;
      endGroup(); // its helpers too
      process.off('exit', endAll);
      socket.close();
      // Its helper processes may still be writing the profile for a moment.
      rmSync(base, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    },
  };
  return browser;
}

// The probe's trace in the page (it keeps the text, having no files to
// write), a line each; none before the program has started.
export async function pageTrace(browser) {
  return (await browser.evaluate(`typeof Module === 'object' && Module.probeTrace || ''`))
    .split('\n').filter(line => line);
}

// Asks `test` every 50 ms until it gives something true; fails after
// `seconds`.
export async function eventually(test, what, seconds = 20) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await test();
    if (value)
      return value;
    if (Date.now() > end)
      throw new Error(`still not so after ${seconds} s: ${what}`);
    await new Promise(resolve => setTimeout(resolve, 50));
  }
}

export function decodePng(png) {
  const rgb = execFileSync('convert', ['png:-', '-depth', '8', 'rgb:-'], { input: png, maxBuffer: 1 << 28 });
  const width = png.readUInt32BE(16), height = png.readUInt32BE(20);
  return { width, height, at: (x, y) => [...rgb.subarray((y * width + x) * 3, (y * width + x) * 3 + 3)] };
}

// A 24-bit BMP of `width` x `height` whose pixel (x, y), top row first, is
// colour(x, y) = [r, g, b].
export function bmp24(width, height, colour) {
  const row = Math.ceil(width * 3 / 4) * 4;
  const file = Buffer.alloc(54 + row * height);
  file.write('BM', 0, 'latin1');
  file.writeUInt32LE(file.length, 2);
  file.writeUInt32LE(54, 10);
  file.writeUInt32LE(40, 14);
  file.writeInt32LE(width, 18);
  file.writeInt32LE(height, 22);
  file.writeUInt16LE(1, 26);
  file.writeUInt16LE(24, 28);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const [r, g, b] = colour(x, y);
      file.set([b, g, r], 54 + (height - 1 - y) * row + x * 3);
    }
  return file;
}

// ---- Frames decoded back, against the greeting's own -------------------------

// Frame `n` of a GIF or a video as RGB bytes, decoded by FFmpeg.
export function decodedFrame(file, n) {
  return execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-vf', `select=eq(n\\,${n})`, '-frames:v', '1',
                                 '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], { maxBuffer: 1 << 26 });
}

// The greeting's own frame after `tick` ticks with the pictures of `folder`
// (its images/), as RGB bytes: `recorder` (greeting-record) makes the
// still, named `still` (in `folder` unless a full path).
export function greetingFrame(recorder, folder, tick, still = `frame-${tick}.png`) {
  execFileSync(recorder, [still, '--at', String(tick)], { cwd: folder, stdio: 'ignore' });
  return execFileSync('convert', [resolvePath(folder, still), '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 26 });
}

// The PSNR of `a` against `b`, byte arrays of one length, in dB.
export function psnr(a, b) {
  if (a.length !== b.length)
    throw new Error(`pictures of ${a.length} and ${b.length} bytes`);
  let sum = 0;
  for (let i = 0; i < a.length; ++i)
    sum += (a[i] - b[i]) ** 2;
  return sum === 0 ? Infinity : 10 * Math.log10(255 * 255 / (sum / a.length));
}

// The six face pictures the maker page gives its live cube, by face, as
// the BMP files' bytes (one at a time: a message of the protocol's holds a
// few megabytes at most).
export async function givenPictures(browser) {
  const pictures = [];
  for (let face = 1; face <= 6; ++face)
    pictures.push(Buffer.from(await browser.evaluate(`(() => {
      const bytes = document.getElementById('cube').greetingGiven.files['/images/${face}.bmp'];
      let text = '';
      for (let at = 0; at < bytes.length; at += 0x8000)
        text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
      return btoa(text);
    })()`), 'base64'));
  return pictures;
}
