// The web page's load as a first-time visitor meets it (empty cache), on a
// local server, from the page's first request to its first frame, with the
// six default pictures, against a floor page that makes
// one WebGL context and draws one textured quad; in two cases side by side:
// a browser started for the page, and one that has been running for 3 s,
// as a visitor's usually has (what is left is the page's own cost, without
// the browser's start-up, its GPU process in software, under it); and in a
// running browser against a floor that fetches the six pictures, lets the
// browser decode them and draws them, as fast a processor and at 4x CPU
// throttling (a phone beside this machine). Also the
// size of what the server sent, and what a compressing server would send.
//
// The first frame is timed twice: at the animation frame after the first
// draw call, when the page has handed its frame on, and when the browser
// has put it on the screen, which in a browser drawing in software can be
// hundreds of milliseconds later. The second is the paint timing's first
// contentful paint, which the browser stamps with the time its frame was
// presented: neither page shows anything contentful before its first frame
// (the floor draws before the browser first paints, and the greeting's
// canvas is hidden until drawn into), which is checked. And where the time
// goes: when each page's context was made and it first drew, and when the
// browser's first frame of it reached the screen (the paint timing's first
// paint: for the greeting, its colour before its own frame).
//
// And what the page costs while it turns: the browser's processor time
// (all its processes) over 5 s, from a second after the first frame, with
// the default pictures and with six photos of 1024 x 768.
//
//   node --experimental-websocket bench/web_bench.mjs BUILD_WEB_FOLDER [RUNS]
import { readFileSync, readdirSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { bmp24, eventually, pageFiles, startBrowser, startServer } from '../tests/web_support.mjs';

const [folder, runsArgument] = process.argv.slice(2);
const runs = Number(runsArgument || 7);
if (!folder) {
  console.error('usage: web_bench.mjs BUILD_WEB_FOLDER [RUNS]');
  process.exit(2);
}

// Marks the first draw call, and the animation frame after it, by which
// time the frame that call drew has been handed on to the browser.
const firstFrameProbe = `
  (() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (...args) {
      const asked = performance.now();
      const context = getContext.apply(this, args);
      window.__greetingContextTime = (window.__greetingContextTime || 0) + performance.now() - asked;
      if (context && !context.__greetingTimed && /webgl/.test(args[0])) {
        context.__greetingTimed = true;
        window.__greetingContextMade = performance.now();
        for (const name of ['drawArrays', 'drawElements']) {
          const draw = context[name].bind(context);
          context[name] = (...a) => {
            if (!window.__greetingDrawn) {
              window.__greetingDrawn = performance.now();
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
// And for a phone's processor: a page that fetches the six pictures, lets
// the browser decode them and draws them.
const picturesFloorPage = readFileSync(new URL('./web_floor_pictures.html', import.meta.url));
const files = pageFiles(folder, { '/floor.html': floorPage, '/floor-pictures.html': picturesFloorPage });

// First request to first frame of `page` in a fresh browser (running for
// 3 s first when `started`), handed on and presented, and the time its
// WebGL context took to make.
async function firstFrame(page, started, throttle = 1) {
  const server = await startServer(files);
  const browser = await startBrowser();
  try {
    if (started)
      await new Promise(resolve => setTimeout(resolve, 3000));
    // A phone's processor: DevTools' CPU throttling, on the page's renderer.
    if (throttle > 1)
      await browser.page('Emulation.setCPUThrottlingRate', { rate: throttle });
    await browser.page('Page.addScriptToEvaluateOnNewDocument', { source: firstFrameProbe });
    await browser.open(`${server.origin}/${page}`);
    // From the page's first request, not the navigation's start, which a
    // fresh browser may take its time over.
    const sinceRequest = time => `${time} - performance.getEntriesByType('navigation')[0].requestStart`;
    const time = await eventually(() => browser.evaluate(
      `window.__greetingFirstFrame && ${sinceRequest('window.__greetingFirstFrame')}`), 'the first frame');
    // The floor with pictures draws after the browser's first paints, and
    // this browser reports no paint timing for it: there, "handed on" alone.
    const [presented, drawn, made, firstShown] = await eventually(() => browser.evaluate(
      `(() => { const paint = performance.getEntriesByName('first-contentful-paint')[0];
                const first = performance.getEntriesByName('first-paint')[0] || paint;
                return paint && [${sinceRequest('paint.startTime')}, ${sinceRequest('window.__greetingDrawn')},
                                 ${sinceRequest('window.__greetingContextMade')}, ${sinceRequest('first.startTime')}]; })()`),
      'the first frame on the screen', page === 'floor-pictures.html' ? 2 : 20).catch(error => {
      if (page !== 'floor-pictures.html')
        throw error;
      return [NaN, NaN, NaN, NaN];
    });
    if (presented < drawn)
      throw new Error(`${page} showed something contentful ${(drawn - presented).toFixed(0)} ms before its first draw`);
    return { time, presented, context: await browser.evaluate('window.__greetingContextTime'), sent: server.sent,
             steps: { made, drawn, firstShown } };
  } finally {
    await browser.close();
    await server.close();
  }
}

const medianOf = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const cases = [{ name: 'a browser started for the page', started: false, goal: 1.25 },
               { name: 'a browser running for 3 s', started: true, goal: 1.5 },
               // Against the page that only shows the six pictures: as fast a
               // processor, and a phone's (4x throttling).
               { name: 'running, pictures floor', started: true, floor: 'floor-pictures.html', goal: 1.25 },
               { name: 'running, 4x throttled, pictures floor', started: true, throttle: 4, floor: 'floor-pictures.html',
                 goal: 1.25 }];
let sent;
for (const c of cases) {
  c.times = []; c.presented = []; c.contexts = []; c.steps = [];
  c.floorTimes = []; c.floorPresented = []; c.floorContexts = []; c.floorSteps = [];
}
// The cases and the two pages in turn, run after run: what the machine
// does meanwhile falls on all of them alike.
for (let run = 0; run < runs; ++run)
  for (const c of cases) {
    const greeting = await firstFrame('greeting.html', c.started, c.throttle);
    c.times.push(greeting.time);
    c.presented.push(greeting.presented);
    c.contexts.push(greeting.context);
    c.steps.push(greeting.steps);
    sent = greeting.sent;
    const floorRun = await firstFrame(c.floor || 'floor.html', c.started, c.throttle);
    c.floorTimes.push(floorRun.time);
    c.floorPresented.push(floorRun.presented);
    c.floorContexts.push(floorRun.context);
    c.floorSteps.push(floorRun.steps);
  }
const report = (c, what, times, floorTimes, extra = '') => {
  if (floorTimes.some(Number.isNaN))
    return;
  const ratio = medianOf(times) / medianOf(floorTimes);
  console.log(`  ${c.name.padEnd(32)} ${what.padEnd(10)} ${medianOf(times).toFixed(0).padStart(5)} / ${medianOf(floorTimes).toFixed(0).padStart(4)}` +
              `  ratio ${ratio.toFixed(2)} (goal: at most ${c.goal}) ${ratio <= c.goal ? 'met' : 'NOT MET'}` +
              `  [page ${Math.min(...times).toFixed(0)}-${Math.max(...times).toFixed(0)}]${extra}`);
};
console.log(`first request to first frame, first visit, median of ${runs} (ms): page / floor page;` +
            ' handed on (the animation frame after the first draw) and presented (on the screen)');
for (const c of cases) {
  report(c, 'handed on', c.times, c.floorTimes,
         `  (WebGL contexts ${medianOf(c.contexts).toFixed(0)} / ${medianOf(c.floorContexts).toFixed(0)})`);
  report(c, 'presented', c.presented, c.floorPresented);
  // Where the time goes: the floor draws before the browser's first frame
  // of the page and is in it; a page that draws later shows that frame
  // (its colour) first, and its own comes with a later one.
  const step = (steps, name) => medianOf(steps.map(s => s[name])).toFixed(0);
  console.log(`  ${''.padEnd(32)} the steps (page / floor): context made ${step(c.steps, 'made')} / ${step(c.floorSteps, 'made')},` +
              ` first draw ${step(c.steps, 'drawn')} / ${step(c.floorSteps, 'drawn')},` +
              ` the browser's first frame of the page on the screen ${step(c.steps, 'firstShown')} / ${step(c.floorSteps, 'firstShown')}`);
}
const compressed = sent.paths.map(path => files(path)).filter(Boolean).reduce((sum, body) => sum + gzipSync(body, { level: 9 }).length, 0);
console.log(`web page: ${sent.requests} requests, ${(sent.bytes / 1024).toFixed(0)} KiB sent` +
            ` (${(compressed / 1024).toFixed(0)} KiB with gzip): ${sent.paths.join(' ')}`);
for (const path of ['/greeting.html', '/greeting.js', '/greeting.wasm'])
  console.log(`  ${path}: ${(files(path).length / 1024).toFixed(0)} KiB, ${(gzipSync(files(path), { level: 9 }).length / 1024).toFixed(0)} KiB with gzip`);

// The processor time, in ms, of every process in `group` so far.
const clockTicksPerSecond = 100; // Linux's USER_HZ
function processorTime(group) {
  let ticks = 0;
  for (const pid of readdirSync('/proc').filter(name => /^[0-9]+$/.test(name))) {
    let stat;
    try { stat = readFileSync(`/proc/${pid}/stat`, 'utf8'); } catch { continue; } // ended meanwhile
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' '); // from the state on
    if (Number(fields[2]) === group)
      ticks += Number(fields[11]) + Number(fields[12]); // user and system time
  }
  return ticks * 1000 / clockTicksPerSecond;
}

async function turningCost(pictures) {
  const server = await startServer(pageFiles(folder, pictures));
  const browser = await startBrowser();
  try {
    await browser.page('Page.addScriptToEvaluateOnNewDocument', { source: firstFrameProbe });
    await browser.open(`${server.origin}/greeting.html`);
    await eventually(() => browser.evaluate('window.__greetingFirstFrame'), 'the first frame');
    await new Promise(resolve => setTimeout(resolve, 1000));
    const [before, since] = [processorTime(browser.processGroup), performance.now()];
    await new Promise(resolve => setTimeout(resolve, 5000));
    return (processorTime(browser.processGroup) - before) / ((performance.now() - since) / 1000);
  } finally {
    await browser.close();
    await server.close();
  }
}

const photo = face => bmp24(1024, 768, (x, y) => [(x * face + y) & 255, (x >> 2) + 40 * face & 255, (y >> 2) + 37 * face & 255]);
const turningCases = [{ name: 'the default pictures', pictures: {} },
                      { name: 'six photos of 1024 x 768',
                        pictures: Object.fromEntries([1, 2, 3, 4, 5, 6].map(face => [`/images/${face}.bmp`, photo(face)])) }];
const turningRuns = Math.max(3, Math.ceil(runs / 5));
console.log(`while the page turns: the browser's processor time per second (all its processes), median of ${turningRuns}`);
for (const c of turningCases) {
  const costs = [];
  for (let run = 0; run < turningRuns; ++run)
    costs.push(await turningCost(c.pictures));
  console.log(`  ${c.name.padEnd(32)} ${medianOf(costs).toFixed(0).padStart(5)} ms a second  [${Math.min(...costs).toFixed(0)}-${Math.max(...costs).toFixed(0)}]`);
}
