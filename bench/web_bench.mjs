// The web page's load as a first-time visitor meets it: a fresh headless
// Chromium (empty cache) on a local server, from the page's first request
// to its first frame on the screen, with the six default pictures. Also the
// size of what the server sent, and what a compressing server would send.
//
//   node --experimental-websocket bench/web_bench.mjs BUILD_WEB_FOLDER [RUNS] [--started]
//
// With --started, each page is opened in a browser that has been running
// for 3 s, as a visitor's usually has: what is left is the page's own cost,
// without the browser's start-up (its GPU process, in software) under it.
import { readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { eventually, pageFiles, startBrowser, startServer } from '../tests/web_support.mjs';

const [folder, runsArgument] = process.argv.slice(2).filter(argument => argument !== '--started');
const runs = Number(runsArgument || 7);
const started = process.argv.includes('--started');
if (!folder) {
  console.error('usage: web_bench.mjs BUILD_WEB_FOLDER [RUNS] [--started]');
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

// The floor: a page that makes one context and draws one textured quad.
const floorPage = readFileSync(new URL('./web_floor.html', import.meta.url));
const files = pageFiles(folder, { '/floor.html': floorPage });

// First request to first frame of `page` in a fresh browser, and the time
// its WebGL context took to make.
async function firstFrame(page) {
  const server = await startServer(files);
  const browser = await startBrowser();
  try {
    if (started)
      await new Promise(resolve => setTimeout(resolve, 3000));
    await browser.page('Page.addScriptToEvaluateOnNewDocument', { source: firstFrameProbe });
    await browser.open(`${server.origin}/${page}`);
    // From the page's first request, not the navigation's start, which a
    // fresh browser may take its time over.
    const time = await eventually(() => browser.evaluate(
      `window.__greetingFirstFrame && window.__greetingFirstFrame - performance.getEntriesByType('navigation')[0].requestStart`),
      'the first frame');
    return { time, context: await browser.evaluate('window.__greetingContextTime'), sent: server.sent };
  } finally {
    await browser.close();
    await server.close();
  }
}

const times = [], contextTimes = [], floorTimes = [], floorContextTimes = [];
let sent;
for (let run = 0; run < runs; ++run) {
  const greeting = await firstFrame('greeting.html');
  times.push(greeting.time);
  contextTimes.push(greeting.context);
  sent = greeting.sent;
  const floorRun = await firstFrame('floor.html');
  floorTimes.push(floorRun.time);
  floorContextTimes.push(floorRun.context);
}
const medianOf = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const median = medianOf(times);
const floor = medianOf(floorTimes);
const compressed = sent.paths.map(path => files(path)).filter(Boolean).reduce((sum, body) => sum + gzipSync(body, { level: 9 }).length, 0);
console.log(`web page: first request to first frame, median of ${runs} fresh browsers${started ? ' running for 3 s' : ''}: ${median.toFixed(0)} ms` +
            ` (fastest ${Math.min(...times).toFixed(0)}, slowest ${Math.max(...times).toFixed(0)}); of this, the browser` +
            ` making the page's WebGL context: median ${medianOf(contextTimes).toFixed(0)} ms`);
console.log(`floor page (one context, one textured quad): median ${floor.toFixed(0)} ms, its context` +
            ` ${medianOf(floorContextTimes).toFixed(0)} ms;` +
            ` greeting / floor ${(median / floor).toFixed(2)} (goal: at most 1.25) ${median / floor <= 1.25 ? 'met' : 'NOT MET'}`);
console.log(`web page: ${sent.requests} requests, ${(sent.bytes / 1024).toFixed(0)} KiB sent` +
            ` (${(compressed / 1024).toFixed(0)} KiB with gzip): ${sent.paths.join(' ')}`);
for (const path of ['/greeting.html', '/greeting.js', '/greeting.wasm'])
  console.log(`  ${path}: ${(files(path).length / 1024).toFixed(0)} KiB, ${(gzipSync(files(path), { level: 9 }).length / 1024).toFixed(0)} KiB with gzip`);
