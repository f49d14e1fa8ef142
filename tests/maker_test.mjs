// The maker page (make.html) in headless Chromium, used as a person making a
// greeting would: photos picked through its file input, its buttons
// clicked or tapped, and what it gives decoded back: the GIF's and the
// video's frames against the greeting's own (greeting-record, the layer
// with no screen), the page unzipped and served, the one-file page opened
// from the disk.
//
//   node --experimental-websocket --test tests/maker_test.mjs
//   (GREETING_WEB_DIR: the built pages; GREETING_BUILD_DIR: the desktop build, for
//   greeting-pictures, greeting-record and greeting-check)
import { test as nodeTest } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { decodedFrame, eventually, givenPictures, greetingFrame, pageFiles, psnr, startBrowser, startServer }
  from './web_support.mjs';

// GREETING_WEB_TEST_PART=K/N: every Nth test from the Kth, as web_test.mjs.
const [part, parts] = (process.env.GREETING_WEB_TEST_PART || '1/1').split('/').map(Number);
let tests = 0;
const test = (name, body) => nodeTest(name, { skip: tests++ % parts !== part - 1 && 'another part runs it' }, body);

const web = process.env.GREETING_WEB_DIR, build = process.env.GREETING_BUILD_DIR;
assert.ok(web && build, 'GREETING_WEB_DIR and GREETING_BUILD_DIR name the web and desktop builds');
const ticks = 120;

// ---- Photos as a phone or an editor makes them ----------------------------------

const red = [255, 0, 0], green = [0, 200, 0], blue = [0, 0, 255], yellow = [255, 220, 0];
const magenta = [220, 0, 220], cyan = [0, 200, 220], orange = [255, 128, 0], black = [0, 0, 0];
const hex = ([r, g, b]) => `rgb(${r},${g},${b})`;

// A picture whose centred square is four quarters [top-left, top-right,
// bottom-left, bottom-right], with black bands outside it.
function quarters(file, width, height, corners, ...options) {
  const side = Math.min(width, height), x = (width - side) / 2, y = (height - side) / 2, half = side / 2;
  const draw = corners.flatMap((colour, i) => {
    const left = x + (i % 2) * half, top = y + Math.floor(i / 2) * half;
    return ['-fill', hex(colour), '-draw', `rectangle ${left},${top} ${left + half - 1},${top + half - 1}`];
  });
  execFileSync('convert', ['-size', `${width}x${height}`, 'xc:black', ...draw, ...options, file]);
}

// A JPEG as a camera writes it: the pixels as the sensor saw them (the
// photo turned a quarter anticlockwise) and an EXIF orientation of 6 that
// says to turn them back for showing.
function cameraJpeg(file, width, height, corners) {
  quarters(file + '.png', width, height, corners);
  execFileSync('convert', [file + '.png', '-rotate', '-90', '-quality', '100', file]);
  const jpeg = readFileSync(file);
  const exif = Buffer.from('ffe10022457869660000' + '4d4d002a00000008' + '0001' + '011200030000000100060000' + '00000000', 'hex');
  writeFileSync(file, Buffer.concat([jpeg.subarray(0, 2), exif, jpeg.subarray(2)]));
  rmSync(file + '.png');
}

function makePhotos(folder) {
  cameraJpeg(join(folder, 'camera.jpg'), 96, 192, [red, green, blue, yellow]);
  quarters(join(folder, 'wide.png'), 240, 120, [magenta, cyan, orange, black]);
  quarters(join(folder, 'square.webp'), 128, 128, [yellow, blue, green, red], '-define', 'webp:lossless=true');
  writeFileSync(join(folder, 'notes.txt'), 'not a photo\n');
  return ['camera.jpg', 'wide.png', 'square.webp', 'notes.txt'].map(name => join(folder, name));
}
const photoColours = [red, green, blue, yellow, magenta, cyan, orange];

// ---- Pictures and frames ------------------------------------------------------------

// A 24-bit BMP as our writer makes it: { width, height, rgb } from the top.
function readBmp(bytes) {
  const width = bytes.readInt32LE(18), height = bytes.readInt32LE(22), offset = bytes.readUInt32LE(10);
  assert.equal(bytes.readUInt16LE(28), 24, 'a 24-bit BMP');
  const row = Math.ceil(width * 3 / 4) * 4, rgb = Buffer.alloc(width * Math.abs(height) * 3);
  for (let y = 0; y < Math.abs(height); ++y)
    for (let x = 0; x < width; ++x) {
      const at = offset + (height > 0 ? Math.abs(height) - 1 - y : y) * row + x * 3, to = (y * width + x) * 3;
      rgb[to] = bytes[at + 2]; rgb[to + 1] = bytes[at + 1]; rgb[to + 2] = bytes[at];
    }
  return { width, height: Math.abs(height), rgb };
}

function probe(file) {
  const out = execFileSync('ffprobe', ['-v', 'error', '-count_frames', '-select_streams', 'v:0', '-show_entries',
                                       'stream=codec_name,width,height,r_frame_rate,nb_read_frames', '-of', 'json', file]);
  return JSON.parse(out).streams[0];
}

// The GIF's frame delays (hundredths) and its loop count, from its blocks.
function gifTiming(bytes) {
  const delays = [];
  let loops = null;
  for (let at = 0; at + 8 < bytes.length; ++at) {
    if (bytes[at] === 0x21 && bytes[at + 1] === 0xf9 && bytes[at + 2] === 4)
      delays.push(bytes.readUInt16LE(at + 4));
    if (bytes[at] === 0x21 && bytes[at + 1] === 0xff && bytes.toString('latin1', at + 3, at + 14) === 'NETSCAPE2.0')
      loops = bytes.readUInt16LE(at + 16);
  }
  return { delays, loops };
}

// ---- The page in a browser -----------------------------------------------------------

// A folder that goes with the test.
function scratch(t) {
  const folder = mkdtempSync(join(tmpdir(), 'greeting-maker-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  return folder;
}

// The built pages served, a browser on make.html, its downloads into
// `downloads`, and every request it makes written down.
async function openMaker(t, { width = 1000, height = 900, mobile = false } = {}) {
  const server = await startServer(pageFiles(web));
  const browser = await startBrowser({ width, height });
  t.after(async () => { await browser.close(); await server.close(); });
  const downloads = join(scratch(t), 'downloads');
  mkdirSync(downloads);
  await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
  const requests = [];
  browser.on('Network.requestWillBeSent', ({ request }) => requests.push(request.url));
  await browser.page('Network.enable');
  if (mobile) {
    await browser.page('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 3, mobile: true });
    await browser.page('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  }
  await browser.open(`${server.origin}/make.html`);
  const maker = {
    browser, server, downloads, requests,
    value: expression => browser.evaluate(expression),
    async pick(files, selector = '#photos') {
      const { root } = await browser.page('DOM.getDocument', { depth: -1 });
      const { nodeId } = await browser.page('DOM.querySelector', { nodeId: root.nodeId, selector });
      await browser.page('DOM.setFileInputFiles', { nodeId, files });
    },
    // The file the page gave, once it is whole.
    async download(name, seconds = 120) {
      const file = join(downloads, name);
      await eventually(() => existsSync(file) && !readdirSync(downloads).some(entry => entry.endsWith('.crdownload')),
                       `${name} downloaded`, seconds);
      return file;
    },
    givenPictures: () => givenPictures(browser),
  };
  return maker;
}

// Nothing but the page's own files and what it made itself.
function expectOnlyOwnRequests(maker) {
  const elsewhere = maker.requests.filter(url => !url.startsWith(maker.server.origin + '/') && !/^(blob|data):/.test(url));
  assert.deepEqual(elsewhere, [], 'requests to other hosts');
}

async function pickedAndShown(maker, photos) {
  await maker.pick(photos);
  await eventually(() => maker.value(`document.querySelectorAll('#faces .face .name')[5].textContent.includes('square.webp')`),
                   'the six faces show the photos in turn');
}

// The pictures greeting-pictures makes of the same photos, by face.
function picturesOfTheDesktopTool(folder, photos) {
  execFileSync(join(build, 'greeting-pictures'), [...photos, '--into', join(folder, 'desktop')], { env: { ...process.env, LC_ALL: 'C.UTF-8' } });
  return [1, 2, 3, 4, 5, 6].map(face => readFileSync(join(folder, 'desktop/images', `${face}.bmp`)));
}

function writePictures(folder, pictures) {
  mkdirSync(join(folder, 'images'), { recursive: true });
  pictures.forEach((bytes, i) => writeFileSync(join(folder, 'images', `${i + 1}.bmp`), bytes));
}

// How many of a screenshot's pixels in `box` are one of the photos' colours.
function photoPixels(shot, box = { x: 0, y: 0, width: shot.width, height: shot.height }) {
  let count = 0;
  for (let y = box.y; y < box.y + box.height; y += 2)
    for (let x = box.x; x < box.x + box.width; x += 2) {
      const pixel = shot.at(x, y);
      count += photoColours.some(colour => colour.every((c, i) => Math.abs(pixel[i] - c) <= 12));
    }
  return count;
}

// ---- The tests -----------------------------------------------------------------------

test('photos picked through the input: the faces in turn, the bad file named, the pictures greeting-pictures makes, on the live cube', async t => {
  const folder = scratch(t);
  const photos = makePhotos(folder);
  const maker = await openMaker(t);
  await pickedAndShown(maker, photos);
  const names = await maker.value(`[...document.querySelectorAll('#faces .face .name')].map(name => name.textContent)`);
  assert.deepEqual(names, ['camera.jpg', 'wide.png', 'square.webp', 'camera.jpg', 'wide.png', 'square.webp']
    .map((name, i) => `Face ${i + 1}: ${name}`));
  const notes = await maker.value(`document.getElementById('photo-notes').textContent`);
  assert.match(notes, /^notes\.txt: not a picture this browser can read$/);

  // The same rule as the desktop tool's (its turns are proven on the
  // greeting's own frames by face_turns_test): the camera's photo upright.
  const desktop = picturesOfTheDesktopTool(folder, photos.slice(0, 3));
  const given = await eventually(async () => (await maker.value(`!!document.getElementById('cube').greetingGiven`)) && maker.givenPictures(),
                                 'the live cube given the face pictures');
  given.forEach((bytes, i) => {
    const page = readBmp(bytes), tool = readBmp(desktop[i]);
    assert.deepEqual([page.width, page.height], [512, 512], `face ${i + 1}'s picture`);
    assert.ok(psnr(page.rgb, tool.rgb) > 30, `face ${i + 1}: the page's picture and greeting-pictures' differ (${psnr(page.rgb, tool.rgb).toFixed(1)} dB)`);
  });

  // The live cube: the greeting's page in a frame, drawing the photos.
  const box = await maker.value(`(() => { const r = document.getElementById('cube').getBoundingClientRect();
                                          return { x: Math.round(r.x), y: Math.round(r.y), width: Math.round(r.width), height: Math.round(r.height) }; })()`);
  await eventually(async () => photoPixels(await maker.browser.screenshot(), box) > 200, 'the live cube shows the photos');

  // A face's photo replaced, then moved to another face.
  await maker.pick([photos[1]], '#replace-1');
  await eventually(() => maker.value(`document.querySelector('#faces .face .name').textContent === 'Face 1: wide.png'`),
                   'face 1 replaced');
  // A photo dropped onto a face's place.
  const place = await maker.value(`(() => { const box = document.querySelector('#faces .face[data-face="3"]').getBoundingClientRect();
                                            return { x: box.x + box.width / 2, y: box.y + box.height / 2 }; })()`);
  const data = { items: [], files: [photos[0]], dragOperationsMask: 1 };
  for (const type of ['dragEnter', 'dragOver', 'drop'])
    await maker.browser.page('Input.dispatchDragEvent', { type, ...place, data });
  await eventually(() => maker.value(`document.querySelectorAll('#faces .face .name')[2].textContent === 'Face 3: camera.jpg'`),
                   'face 3 given the dropped photo');
  await maker.value(`(() => { const move = document.querySelector('#faces .face[data-face="2"] select');
                              move.value = '6'; move.dispatchEvent(new Event('change')); })()`);
  await eventually(async () => (await maker.value(`document.querySelectorAll('#faces .face .name')[5].textContent`)) === 'Face 6: wide.png',
                   'face 2\'s photo moved to face 6');
  assert.equal(await maker.value(`document.querySelectorAll('#faces .face .name')[1].textContent`), 'Face 2: square.webp');
  expectOnlyOwnRequests(maker);
});

test('seven photos: the first six, and a line that says so', async t => {
  const folder = scratch(t);
  const [camera, wide, square] = makePhotos(folder);
  const maker = await openMaker(t);
  await maker.pick([camera, wide, square, camera, wide, square, camera]);
  await eventually(() => maker.value(`document.getElementById('photo-notes').textContent.includes('7 photos given')`),
                   'the line about the seventh photo');
  await eventually(() => maker.value(`document.querySelectorAll('#faces .face .name')[5].textContent === 'Face 6: square.webp'`),
                   'six faces of their own');
});

test('the GIF and the video: one turn, 20 frames a second, the greeting\'s own frames', async t => {
  const folder = scratch(t);
  const photos = makePhotos(folder);
  const maker = await openMaker(t);
  await pickedAndShown(maker, photos);
  writePictures(folder, await maker.givenPictures());

  await maker.value(`document.getElementById('make-gif').click()`);
  const gif = await maker.download('greeting.gif');
  const timing = gifTiming(readFileSync(gif));
  assert.equal(timing.loops, 0, 'loops for ever');
  assert.equal(timing.delays.length, ticks);
  assert.ok(timing.delays.every(delay => delay === 5), `each frame 5 hundredths: ${timing.delays}`);
  assert.equal(probe(gif).nb_read_frames, String(ticks));

  await eventually(() => maker.value(`!document.getElementById('make-video').disabled`), 'the buttons back');
  const kind = await maker.value(`document.getElementById('make-video').textContent`);
  await maker.value(`document.getElementById('make-video').click()`);
  const video = await maker.download(kind.includes('MP4') ? 'greeting.mp4' : 'greeting.webm');
  const stream = probe(video);
  assert.equal(stream.codec_name, kind.includes('MP4') ? 'h264' : 'vp9');
  assert.deepEqual([stream.width, stream.height, stream.r_frame_rate, stream.nb_read_frames], [380, 324, '20/1', String(ticks)]);

  // Frames against the greeting's: the first, the first with three faces,
  // face 1 head-on, the last.
  for (const tick of [0, 15, 60, 119]) {
    const own = greetingFrame(join(build, 'greeting-record'), folder, tick);
    // The GIF loses little but where a palette of 256 must do; the video
    // halves the colours' resolution (4:2:0).
    for (const [file, least] of [[gif, 40], [video, 28]]) {
      const quality = psnr(decodedFrame(file, tick), own);
      assert.ok(quality > least, `${file}: frame ${tick} is ${quality.toFixed(1)} dB from the greeting's`);
      t.diagnostic(`${file.split('/').pop()} frame ${tick}: ${quality.toFixed(1)} dB`);
    }
  }
  expectOnlyOwnRequests(maker);
});

test('the page as a .zip, served, and as one file opened from the disk, with the sender\'s caption', async t => {
  const folder = scratch(t);
  const photos = makePhotos(folder);
  const caption = 'С Новым годом от Ани & Бори <3';
  const maker = await openMaker(t);
  await pickedAndShown(maker, photos);
  const pictures = await maker.givenPictures();
  await maker.value(`(() => { const field = document.getElementById('caption');
                              field.value = ${JSON.stringify(caption)}; field.dispatchEvent(new Event('input')); })()`);
  assert.equal(await maker.value(`document.getElementById('window-caption').textContent`), caption);

  await maker.value(`document.getElementById('make-zip').click()`);
  const zip = await maker.download('greeting.zip');
  const unzipped = join(folder, 'site');
  execFileSync('unzip', ['-q', zip, '-d', unzipped]);
  assert.deepEqual(readdirSync(unzipped).sort(), ['greeting-preview.png', 'greeting.html', 'greeting.js', 'greeting.png',
                                                  'greeting.wasm', 'images', 'index.html']);
  pictures.forEach((bytes, i) => assert.ok(readFileSync(join(unzipped, 'images', `${i + 1}.bmp`)).equals(bytes), `picture ${i + 1}`));
  execFileSync(join(build, 'greeting-check'), [], { cwd: unzipped }); // throws unless all load
  const page = readFileSync(join(unzipped, 'greeting.html'), 'utf8');
  assert.ok(readFileSync(join(unzipped, 'index.html')).equals(Buffer.from(page)), 'index.html is the greeting');
  assert.match(page, /<meta property="og:title" content="С Новым годом от Ани &#38; Бори &#60;3">/);
  assert.match(page, /<meta property="og:image" content="greeting-preview.png">/);
  // The preview: the card's size, the cube (all that is not sky) in its middle.
  const preview = execFileSync('convert', [join(unzipped, 'greeting-preview.png'), '-fuzz', '3%', '-fill', 'black', '-opaque', 'rgb(128,179,230)',
                                           '-fill', 'white', '+opaque', 'black', '-format', '%w %h %@', 'info:']).toString();
  const [cardWidth, cardHeight, cube] = preview.split(' ');
  assert.deepEqual([cardWidth, cardHeight], ['1200', '630']);
  const [, w, h, x, y] = cube.match(/(\d+)x(\d+)\+(\d+)\+(\d+)/).map(Number);
  assert.ok(Math.abs(x + w / 2 - 600) <= 2 && Math.abs(y + h / 2 - 315) <= 2, `the cube at ${cube}, not in the card's middle`);
  assert.ok(h > 400 && h < 630, `the cube ${cube} fills most of the card's height`);

  // Served from a host of its own, and opened from the disk.
  await maker.value(`document.getElementById('make-page').click()`);
  const single = await maker.download('greeting.html');
  // A folder's address serves its index.html, as static hosts do.
  const index = (request, response) => response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' })
    .end(readFileSync(join(unzipped, 'index.html')));
  const server = await startServer(pageFiles(unzipped, { '/': index }));
  t.after(() => server.close());
  for (const url of [`${server.origin}/`, `file://${single}`]) {
    const browser = await startBrowser();
    try {
      await browser.open(url);
      await eventually(() => browser.evaluate(`document.title === ${JSON.stringify(caption)} &&
                                               document.getElementById('canvas').style.visibility === 'visible'`),
                       `${url}: the greeting started with its caption`);
      await eventually(async () => photoPixels(await browser.screenshot()) > 500, `${url}: the cube shows the photos`);
      assert.equal(await browser.evaluate(`document.getElementById('message').open`), false, `${url}: no error box`);
    } finally {
      await browser.close();
    }
  }
  expectOnlyOwnRequests(maker);
});

test('making a GIF stopped half-way: nothing saved, and the page ready again', async t => {
  const folder = scratch(t);
  const maker = await openMaker(t);
  await pickedAndShown(maker, makePhotos(folder));
  await maker.value(`document.getElementById('make-gif').click()`);
  await eventually(() => maker.value(`document.getElementById('progress').value >= 10`), 'the GIF under way');
  await maker.value(`document.getElementById('stop').click()`);
  await eventually(() => maker.value(`document.getElementById('work-status').textContent === 'Making the GIF: stopped.'`),
                   'the line that says it stopped');
  assert.equal(await maker.value(`document.getElementById('make-gif').disabled`), false, 'the buttons work again');
  await new Promise(resolve => setTimeout(resolve, 1000));
  assert.deepEqual(readdirSync(maker.downloads), [], 'nothing saved');
});

test('on a phone: touch targets of 44 px, the photos picked and the GIF made with taps', async t => {
  const folder = scratch(t);
  const photos = makePhotos(folder);
  const maker = await openMaker(t, { width: 390, height: 844, mobile: true });
  await pickedAndShown(maker, photos);
  const small = await maker.value(`[...document.querySelectorAll('button, select, .picker, input[type=text]')]
    .filter(element => element.offsetParent)
    .map(element => [element.id || element.textContent.trim(), element.getBoundingClientRect()])
    .filter(([, box]) => box.width < 44 || box.height < 44).map(([name, box]) => name + ' ' + box.width + 'x' + box.height)`);
  assert.deepEqual(small, [], 'controls smaller than 44 x 44 CSS pixels');
  const width = await maker.value(`document.documentElement.scrollWidth`);
  assert.ok(width <= 390, `the page fits the phone's width (${width} px)`);

  await maker.value(`document.getElementById('make-gif').scrollIntoView()`);
  const { x, y } = await maker.value(`(() => { const box = document.getElementById('make-gif').getBoundingClientRect();
                                               return { x: box.x + box.width / 2, y: box.y + box.height / 2 }; })()`);
  for (const type of ['touchStart', 'touchEnd'])
    await maker.browser.page('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }] });
  const gif = await maker.download('greeting.gif');
  assert.equal(gifTiming(readFileSync(gif)).delays.length, ticks);
});

test('with a keyboard: every control is reached by Tab', async t => {
  const maker = await openMaker(t);
  const reached = new Set();
  for (let press = 0; press < 40; ++press) {
    for (const type of ['keyDown', 'keyUp'])
      await maker.browser.page('Input.dispatchKeyEvent', { type, key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9 });
    reached.add(await maker.value(`document.activeElement.id`));
  }
  for (const id of ['photos', 'replace-1', 'replace-6', 'caption', 'make-gif', 'make-video', 'make-zip', 'make-page'])
    assert.ok(reached.has(id), `${id} is not reached by Tab: ${[...reached]}`);
});
