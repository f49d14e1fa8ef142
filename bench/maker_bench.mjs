// The maker page (make.html) as a sender meets it, in the browser the tests
// use (headless Chromium, GL in software), running already, on a local
// server; side by side in one run:
//  - making the GIF and the video of one turn at 380 x 324, from the click to
//    the file saved, against the desktop greeting-record making the same
//    file from the same six pictures (a whole process, from its start to its
//    end);
//  - what each GIF is worth: its bytes, and its PSNR against the greeting's
//    own frames (every tenth, from greeting-record's stills);
//  - six 12-megapixel JPEGs (4000 x 3000, as a phone's camera takes them),
//    from picked to the first frame of the live cube on the screen.
//
//   node --experimental-websocket bench/maker_bench.mjs BUILD_WEB_FOLDER BUILD_FOLDER [RUNS]
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { decodedFrame, eventually, givenPictures, greetingFrame, pageFiles, psnr, startBrowser, startServer }
  from '../tests/web_support.mjs';

const [web, build, runsText = '5'] = process.argv.slice(2).map((arg, i) => i < 2 ? resolve(arg) : arg);
if (!web || !build)
  throw new Error('usage: maker_bench.mjs BUILD_WEB_FOLDER BUILD_FOLDER [RUNS]');
const runs = Number(runsText);
const scratch = mkdtempSync(join(tmpdir(), 'greeting-maker-bench-'));
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const range = values => `${Math.min(...values).toFixed(0)}-${Math.max(...values).toFixed(0)}`;

// Six photo-like pictures: ImageMagick's plasma, different for each.
function photos(folder, width, height) {
  mkdirSync(folder, { recursive: true });
  return [1, 2, 3, 4, 5, 6].map(n => {
    const file = join(folder, `photo${n}.jpg`);
    if (!existsSync(file))
      execFileSync('convert', ['-seed', String(n), '-size', `${width}x${height}`, 'plasma:fractal', '-blur', '0x1', '-quality', '92', file]);
    return file;
  });
}

const server = await startServer(pageFiles(web));
const browser = await startBrowser({ width: 1000, height: 900 });
const downloads = join(scratch, 'downloads');
mkdirSync(downloads);
await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
// A browser that has been running a while, as a sender's has.
await browser.open(`${server.origin}/make.html`);
await new Promise(resolve => setTimeout(resolve, 3000));

async function pick(files) {
  const { root } = await browser.page('DOM.getDocument', { depth: -1 });
  const { nodeId } = await browser.page('DOM.querySelector', { nodeId: root.nodeId, selector: '#photos' });
  await browser.page('DOM.setFileInputFiles', { nodeId, files });
}

async function downloaded(name) {
  const file = join(downloads, name);
  await eventually(() => existsSync(file) && !readdirSync(downloads).some(entry => entry.endsWith('.crdownload')), name, 300);
  return file;
}

// ---- Six 12-megapixel photos to the live cube's first frame -------------------

const large = photos(join(scratch, 'large'), 4000, 3000);
const firstFrame = [];
for (let run = 0; run < runs; ++run) {
  await browser.open(`${server.origin}/make.html`);
  await new Promise(resolve => setTimeout(resolve, 1000));
  const started = performance.now();
  await pick(large);
  // The live cube's frame is made anew with the photos; its canvas shows
  // from its first frame drawn.
  await eventually(() => browser.evaluate(`(() => {
    const cube = document.getElementById('cube');
    const canvas = cube.greetingGiven && cube.contentDocument && cube.contentDocument.getElementById('canvas');
    return !!canvas && canvas.style.visibility === 'visible';
  })()`), 'the live cube with the photos', 60);
  // The browser's next frame puts it on the screen.
  await browser.evaluate(`new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)))`);
  firstFrame.push(performance.now() - started);
}
console.log(`Six 4000 x 3000 JPEGs, picked to the live cube's first frame: median ${median(firstFrame).toFixed(0)} ms ` +
            `(${range(firstFrame)} over ${runs} runs; goal: under 1000 ms)`);

// ---- The GIF and the video: the page against greeting-record --------------------

const small = photos(join(scratch, 'small'), 1024, 768);
await browser.open(`${server.origin}/make.html`);
await pick(small);
await eventually(() => browser.evaluate(`!!document.getElementById('cube').greetingGiven`), 'the face pictures made');
// The pictures the page made, for greeting-record.
const pictures = join(scratch, 'pictures');
mkdirSync(join(pictures, 'images'), { recursive: true });
(await givenPictures(browser)).forEach((bytes, i) => writeFileSync(join(pictures, 'images', `${i + 1}.bmp`), bytes));
const videoButton = await browser.evaluate(`document.getElementById('make-video').textContent`);
const videoName = videoButton.includes('MP4') ? 'greeting.mp4' : 'greeting.webm';

async function inPage(button, name) {
  rmSync(join(downloads, name), { force: true });
  const started = performance.now();
  await browser.evaluate(`document.getElementById('${button}').click()`);
  const file = await downloaded(name);
  const took = performance.now() - started;
  await eventually(() => browser.evaluate(`!document.getElementById('make-gif').disabled`), 'the buttons back');
  return { took, file };
}

function onDesktop(name) {
  const out = join(scratch, `desktop-${name}`);
  const started = performance.now();
  execFileSync(join(build, 'greeting-record'), [out], { cwd: pictures, stdio: 'ignore' });
  return { took: performance.now() - started, file: out };
}

const times = { pageGif: [], desktopGif: [], pageVideo: [], desktopVideo: [] };
let files = {};
for (let run = 0; run < runs; ++run) {
  const pageGif = await inPage('make-gif', 'greeting.gif'), desktopGif = onDesktop('greeting.gif');
  const pageVideo = await inPage('make-video', videoName), desktopVideo = onDesktop(videoName);
  times.pageGif.push(pageGif.took);
  times.desktopGif.push(desktopGif.took);
  times.pageVideo.push(pageVideo.took);
  times.desktopVideo.push(desktopVideo.took);
  files = { pageGif: pageGif.file, desktopGif: desktopGif.file };
}
for (const [what, page, desktop] of [['GIF', times.pageGif, times.desktopGif], [`video (${videoName})`, times.pageVideo, times.desktopVideo]])
  console.log(`One turn as a ${what}: the page ${median(page).toFixed(0)} ms (${range(page)}), greeting-record ` +
              `${median(desktop).toFixed(0)} ms (${range(desktop)}): ${(median(page) / median(desktop)).toFixed(2)} x (goal: at most 2 x)`);

// ---- What each GIF is worth ---------------------------------------------------------

const ticks = Array.from({ length: 12 }, (_, i) => i * 10);
const exact = Buffer.concat(ticks.map(tick => greetingFrame(join(build, 'greeting-record'), pictures, tick, join(scratch, `exact-${tick}.png`))));
for (const [what, file] of [['the page', files.pageGif], ['greeting-record', files.desktopGif]]) {
  const quality = psnr(Buffer.concat(ticks.map(tick => decodedFrame(file, tick))), exact);
  console.log(`The GIF of ${what}: ${(statSync(file).size / 1024).toFixed(0)} KiB, ${quality.toFixed(1)} dB PSNR against the greeting's frames`);
}

await browser.close();
await server.close();
