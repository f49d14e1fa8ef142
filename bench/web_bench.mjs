// The web page's load as a first-time visitor meets it: a fresh headless
// Chromium (empty cache) on a local server, from the page's first request
// to its first frame on the screen, with the six default pictures. Also the
// size of what the server sent, and what a compressing server would send.
//
//   node --experimental-websocket bench/web_bench.mjs BUILD_WEB_FOLDER [RUNS]
import { gzipSync } from 'node:zlib';
import { eventually, pageFiles, startBrowser, startServer } from '../tests/web_support.mjs';

const folder = process.argv[2];
const runs = Number(process.argv[3] || 7);
if (!folder) {
  console.error('usage: web_bench.mjs BUILD_WEB_FOLDER [RUNS]');
  process.exit(2);
}

// Marks the first frame: the animation frame after the first GL draw call,
// by which time the frame that call drew has been handed to the screen.
const firstFrameProbe = `
  (() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (...args) {
      const asked = performance.now();
      const context = getContext.apply(this, args);
      window.__greetingContextTime = (window.__greetingContextTime || 0) + performance.now() - asked;
      if (context && !context.__greetingTimed && /webgl/.test(args[0])) {
        context.__greetingTimed = true;
        for (const name of ['drawArrays', 'drawElements']) {
          const draw = context[name].bind(context);
          context[name] = (...a) => {
            if (!window.__greetingDrawn) {
              window.__greetingDrawn = true;
              requestAnimationFrame(() => { window.__greetingFirstFrame = performance.now(); });
            }
            return draw(...a);
          };
        }
      }
      return context;
    };
  })();`;

const files = pageFiles(folder);
const times = [], contextTimes = [];
let sent;
for (let run = 0; run < runs; ++run) {
  const server = await startServer(files);
  const browser = await startBrowser();
  try {
    await browser.page('Page.addScriptToEvaluateOnNewDocument', { source: firstFrameProbe });
    await browser.open(`${server.origin}/greeting.html`);
    // performance.now() counts from the navigation's start, the first
    // request of the page.
    times.push(await eventually(() => browser.evaluate('window.__greetingFirstFrame'), 'the first frame'));
    contextTimes.push(await browser.evaluate('window.__greetingContextTime'));
    sent = server.sent;
  } finally {
    await browser.close();
    await server.close();
  }
}
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
const compressed = sent.paths.map(path => files(path)).filter(Boolean).reduce((sum, body) => sum + gzipSync(body, { level: 9 }).length, 0);
contextTimes.sort((a, b) => a - b);
console.log(`web page: first request to first frame, median of ${runs} fresh browsers: ${median.toFixed(0)} ms` +
            ` (fastest ${times[0].toFixed(0)}, slowest ${times.at(-1).toFixed(0)}); of this, the browser making the` +
            ` page's WebGL context: median ${contextTimes[Math.floor(runs / 2)].toFixed(0)} ms`);
console.log(`web page: ${sent.requests} requests, ${(sent.bytes / 1024).toFixed(0)} KiB sent` +
            ` (${(compressed / 1024).toFixed(0)} KiB with gzip): ${sent.paths.join(' ')}`);
for (const path of ['/greeting.html', '/greeting.js', '/greeting.wasm'])
  console.log(`  ${path}: ${(files(path).length / 1024).toFixed(0)} KiB, ${(gzipSync(files(path), { level: 9 }).length / 1024).toFixed(0)} KiB with gzip`);
