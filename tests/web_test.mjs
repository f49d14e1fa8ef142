// The web page, in headless Chromium on a server of the test's own, looked
// at the way a person would: screenshots, the dialog, a click on OK. The
// page is the test build (greeting-probe), served as greeting.html; its
// query sets the observer: stop the timer after N ticks, and trace every
// handler, the page keeping the text (its fields: event, begin or end, the
// two angles, the canvas's size, the program's time in ms).
//
//   node --experimental-websocket --test tests/web_test.mjs   (GREETING_WEB_DIR: the built page)
import { test as nodeTest } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { bmp24, eventually, pageFiles, pageTrace, startBrowser, startServer } from './web_support.mjs';

// GREETING_WEB_TEST_PART=K/N runs every Nth test from the Kth (1-based),
// so that ctest can run the parts side by side; all of them unless given.
const [part, parts] = (process.env.GREETING_WEB_TEST_PART || '1/1').split('/').map(Number);
let tests = 0;
const test = (name, body) => nodeTest(name, { skip: tests++ % parts !== part - 1 && 'another part runs it' }, body);

const folder = process.env.GREETING_WEB_DIR;
assert.ok(folder, 'GREETING_WEB_DIR names the built page folder (tools/build-web.sh makes build-web/)');
const caption = 'C Новым 2012 Годом! (форумчанам от Юфли)';

// Face k's picture: four quarters in colours of its own, so that which face
// shows, and which way round, can be read off a screenshot.
const quarterColours = face => [[200, 20 * face, 0], [0, 200, 20 * face], [20 * face, 0, 200], [100, 100, 20 * face]];
const picture = face => bmp24(32, 32, (x, y) => quarterColours(face)[(y < 16 ? 0 : 2) + (x < 16 ? 0 : 1)]);
const pictures = Object.fromEntries([1, 2, 3, 4, 5, 6].map(face => [`/images/${face}.bmp`, picture(face)]));

const near = (pixel, [r, g, b], tolerance = 8) =>
  Math.abs(pixel[0] - r) <= tolerance && Math.abs(pixel[1] - g) <= tolerance && Math.abs(pixel[2] - b) <= tolerance;
const isSky = pixel => near(pixel, [128, 179, 230], 3); // glClearColor(0.5, 0.7, 0.9)
const isWhite = pixel => near(pixel, [255, 255, 255], 0);

function boxOf(shot, test) {
  let left = shot.width, top = shot.height, right = -1, bottom = -1;
  for (let y = 0; y < shot.height; ++y)
    for (let x = 0; x < shot.width; ++x)
      if (test(shot.at(x, y))) {
        left = Math.min(left, x); right = Math.max(right, x);
        top = Math.min(top, y); bottom = Math.max(bottom, y);
      }
  return right < 0 ? null : { x: left, y: top, width: right - left + 1, height: bottom - top + 1 };
}

function expectBox(box, expected, what) {
  assert.ok(box, `${what}: nothing but sky`);
  for (const key of ['x', 'y', 'width', 'height'])
    assert.ok(Math.abs(box[key] - expected[key]) <= 1.5, `${what}: ${JSON.stringify(box)}, not ${JSON.stringify(expected)}`);
}

// Each quarter of `box` on the screen shows the quarter `source(qx, qy)` of
// face `face`'s picture.
function expectQuarters(shot, box, face, source, what) {
  for (const [qx, qy] of [[0, 0], [1, 0], [0, 1], [1, 1]]) {
    const x = Math.round(box.x + (qx + 0.5) * box.width / 2), y = Math.round(box.y + (qy + 0.5) * box.height / 2);
    const [sx, sy] = source(qx, qy);
    const expected = quarterColours(face)[sy * 2 + sx];
    assert.ok(near(shot.at(x, y), expected), `${what}: quarter ${qx},${qy} shows ${shot.at(x, y)}, not ${expected}`);
  }
}
const turned180 = (qx, qy) => [1 - qx, 1 - qy];
const middleThird = shot => ({ x: shot.width / 3, y: shot.height / 3, width: shot.width / 3, height: shot.height / 3 });
// Where face 5 is after 30 ticks (90 degrees about z, then about y): the
// right half of the view box's middle band.
const face5At90 = shot => ({ x: shot.width / 2, y: shot.height / 3, width: shot.width / 3, height: shot.height / 3 });
// After 30 ticks with faces 3 to 6 never loaded: face 5, in front, is white,
// and nothing else but the sky shows.
async function expectWhiteFace5(browser) {
  const shot = await browser.screenshot();
  expectBox(boxOf(shot, pixel => !isSky(pixel)), face5At90(shot), 'the white face');
  assert.deepEqual(boxOf(shot, pixel => !isSky(pixel) && !isWhite(pixel)), null, 'only white on sky');
}

// The page on a server of its own, in a browser of its own, with the
// observer set by `query`. `files` replace or remove (null) served files.
// `pageScript` runs in the page before its own scripts.
// `phone` emulates a phone's screen (CSS pixels, device pixel ratio) and touch.
async function openGreeting(t, { query = '', files = pictures, width = 380, height = 324, pageScript = '', phone = null } = {}) {
  const probe = pageFiles(folder);
  const server = await startServer(pageFiles(folder, { '/greeting.html': probe('/greeting-probe.html'), ...blankImages, ...files }));
  const browser = await startBrowser({ width, height });
  t.after(async () => { await browser.close(); await server.close(); });
  if (phone) {
    await browser.page('Emulation.setDeviceMetricsOverride', { ...phone, mobile: true });
    await browser.page('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  }
  if (pageScript)
    await browser.page('Page.addScriptToEvaluateOnNewDocument', { source: pageScript });
  await browser.open(`${server.origin}/greeting.html?GREETING_PROBE_TRACE=/trace${query}`);
  const trace = () => pageTrace(browser);
  const dialog = () => browser.evaluate(`(() => {
    const d = document.getElementById('message');
    return { open: d.open, caption: d.querySelector('.caption').textContent, text: d.querySelector('.text').textContent };
  })()`);
  // The trace once the observer has stopped the timer after `ticks` ticks
  // and the last paint has come.
  const afterTicks = ticks => eventually(async () => {
    const lines = await trace();
    return count(lines, 'OnTimer end') === ticks && lines.length > 0 && fields(lines.at(-1))[0] === 'OnPaint' ? lines : null;
  }, `${ticks} ticks and a paint`);
  const openDialog = () => eventually(async () => { const d = await dialog(); return d.open ? d : null; }, 'the dialog');
  return { server, browser, trace, dialog, afterTicks, openDialog };
}
// The build folder's own default pictures are not served unless a test asks.
const blankImages = Object.fromEntries([1, 2, 3, 4, 5, 6].map(face => [`/images/${face}.bmp`, null]));

const count = (lines, start) => lines.filter(line => line.startsWith(start)).length;
const fields = line => line.split(' ');


test('the first frame: face 4 head-on, its picture turned by 180 degrees, on sky blue', async t => {
  const { browser, afterTicks } = await openGreeting(t, { query: '&GREETING_PROBE_STOP_TICKS=0' });
  const lines = await afterTicks(0);
  const shot = await browser.screenshot();
  for (const [x, y] of [[1, 1], [shot.width - 2, 1], [1, shot.height - 2], [shot.width - 2, shot.height - 2]])
    assert.ok(isSky(shot.at(x, y)), `corner ${x},${y} is ${shot.at(x, y)}`);
  const box = boxOf(shot, pixel => !isSky(pixel));
  expectBox(box, middleThird(shot), 'face 4');
  expectQuarters(shot, box, 4, turned180, 'face 4');

  const events = lines.filter(line => line.includes(' begin ')).map(line => fields(line)[0]);
  assert.deepEqual(events.slice(0, 3), ['OnCreate', 'OnResize', 'OnPaint']);
  assert.equal(fields(lines.find(line => line.startsWith('OnResize begin')))[4], `${shot.width}x${shot.height}`);
  assert.equal(await browser.evaluate('document.title'), caption);
});

test('a missing or broken picture: the dialog with the reader\'s message, then the white cube', async t => {
  const broken = Buffer.from([0x42, 0x4D, 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 12, 0, 0, 0]);
  const cases = [
    { files: { ...pictures, '/images/3.bmp': null }, text: origin => `Cannot open file "${origin}/images/3.bmp". Not Found.` },
    { files: { ...pictures, '/images/2.bmp': broken }, text: () => 'Bitmap image is not valid.' },
  ];
  for (const c of cases) {
    await t.test(c.text('…'), async t => {
      // FormCreate ends at the bad picture, so the observer's stop at 0
      // ticks never comes: it stops at 30 (face 5 in front) instead.
      const { server, browser, dialog, afterTicks, openDialog } = await openGreeting(t, { query: '&GREETING_PROBE_STOP_TICKS=30', files: c.files });
      const shown = await openDialog();
      assert.equal(shown.caption, 'greeting');
      assert.equal(shown.text, c.text(server.origin));

      const button = await browser.evaluate(`(() => { const r = document.querySelector('#message button').getBoundingClientRect();
                                                      return [r.x + r.width / 2, r.y + r.height / 2]; })()`);
      await browser.click(...button);
      await eventually(async () => !(await dialog()).open, 'the dialog closed by OK');
      await afterTicks(30);
      await expectWhiteFace5(browser);
    });
  }
});

test('the cube turns under the dialog, whose text can be selected', async t => {
  const { server, browser, trace, dialog, openDialog } = await openGreeting(t, { files: {} }); // no pictures at all
  const shown = await openDialog();
  assert.equal(shown.text, `Cannot open file "${server.origin}/images/1.bmp". Not Found.`);
  // The error sign beside the text: red, with a white cross.
  const [iconX, iconY, iconWidth] = await browser.evaluate(`(() => { const r = document.querySelector('#message .icon').getBoundingClientRect();
                                                                    return [r.x, r.y + r.height / 2, r.width]; })()`);
  assert.ok(iconWidth >= 24, 'no error sign in the dialog');
  const sign = await browser.screenshot();
  const red = sign.at(Math.round(iconX + iconWidth * 0.15), Math.round(iconY));
  assert.ok(red[0] > 180 && red[1] < 90 && red[2] < 90, `the error sign's edge is ${red}`);
  assert.ok(isWhite(sign.at(Math.round(iconX + iconWidth / 2), Math.round(iconY))), 'the cross at its middle');
  const before = count(await trace(), 'OnTimer end');
  await eventually(async () => count(await trace(), 'OnTimer end') >= before + 5, 'five more ticks');
  assert.ok((await dialog()).open, 'the dialog stays open while the cube turns');

  const text = await browser.evaluate(`(() => { const r = document.querySelector('#message .text').getBoundingClientRect();
                                                return [r.x + 10, r.y + r.height / 2]; })()`);
  await browser.click(...text, 3); // a triple click selects the paragraph
  assert.equal((await browser.evaluate('getSelection().toString()')).trim(), shown.text);

  await browser.evaluate(`document.querySelector('#message button').click()`);
  await eventually(async () => !(await dialog()).open, 'the dialog closed');
  const shot = await browser.screenshot();
  assert.ok(boxOf(shot, isWhite), 'a white cube');
  assert.deepEqual(boxOf(shot, pixel => !isSky(pixel) && !isWhite(pixel)), null, 'only white on sky');
});

test('the canvas fills the page, and the picture stretches with it', async t => {
  const { browser, trace, afterTicks } = await openGreeting(t, { query: '&GREETING_PROBE_STOP_TICKS=0', width: 600, height: 300 });
  await afterTicks(0);
  let shot = await browser.screenshot();
  expectBox(boxOf(shot, pixel => !isSky(pixel)), { x: 200, y: 100, width: 200, height: 100 }, '600 x 300');
  expectQuarters(shot, boxOf(shot, pixel => !isSky(pixel)), 4, turned180, '600 x 300');

  await browser.resize(300, 500);
  await eventually(async () => {
    const lines = await trace();
    const resized = lines.findIndex(line => line.startsWith('OnResize begin') && fields(line)[4] === '300x500');
    return resized >= 0 && lines.slice(resized).some(line => line.startsWith('OnPaint end'));
  }, 'a resize to 300 x 500 and a paint after it');
  shot = await browser.screenshot();
  expectBox(boxOf(shot, pixel => !isSky(pixel)), { x: 100, y: 500 / 3, width: 100, height: 500 / 3 }, '300 x 500');
});

test('without WebGL the page shows its background colour, and the program goes on', async t => {
  const { browser, afterTicks } = await openGreeting(t, {
    query: '&GREETING_PROBE_STOP_TICKS=3',
    pageScript: 'HTMLCanvasElement.prototype.getContext = () => null; window.pageErrors = [];' +
                "addEventListener('error', e => pageErrors.push(e.message));" +
                "addEventListener('unhandledrejection', e => pageErrors.push(String(e.reason)));",
  });
  const lines = await afterTicks(3);
  assert.ok(lines.some(line => fields(line).slice(0, 5).join(' ') === 'OnCreate end 0 0 380x324'), 'FormCreate ran to its end');
  assert.deepEqual(await browser.evaluate('pageErrors'), []);
  const background = (await browser.evaluate(`getComputedStyle(document.getElementById('canvas')).backgroundColor`))
    .match(/\d+/g).slice(0, 3).map(Number);
  const shot = await browser.screenshot();
  assert.deepEqual(boxOf(shot, pixel => !near(pixel, background, 1)), null, `only the background colour ${background}`);
});

// A picture that never comes is one that cannot be opened: after the page's
// one time limit (10 s) its request is given up, the box names it, and the
// program goes on as it does for a missing file. The wait is timed by the
// page's own clock from the program's request, as a busy machine may start
// the page well before the test gets to look at it.
test('a picture the server never sends: the box after the time limit, then what a missing picture gives', async t => {
  const never = () => {}; // the request is never answered
  const { server, browser, dialog, afterTicks } = await openGreeting(t, {
    query: '&GREETING_PROBE_STOP_TICKS=30',
    files: { ...pictures, '/images/3.bmp': never },
    pageScript: 'const fetchOfPage = fetch;' +
                "window.fetch = (url, options) => { if (String(url).endsWith('/images/3.bmp')) window.askedAt ??= performance.now();" +
                '  return fetchOfPage(url, options); };',
  });
  const { waited } = await eventually(() => browser.evaluate(`(() => {
    const d = document.getElementById('message');
    return d && d.open ? { waited: (performance.now() - window.askedAt) / 1000 } : null;
  })()`), 'the dialog', 25);
  assert.ok(waited >= 9.9, `the box came ${waited} s after the request, before the time limit`);
  const shown = await dialog();
  assert.equal(shown.text, `Cannot open file "${server.origin}/images/3.bmp". timed out.`);
  await browser.evaluate(`document.querySelector('#message button').click()`);
  await eventually(async () => !(await dialog()).open, 'the dialog closed');
  await afterTicks(30);
  await expectWhiteFace5(browser);
});

// Over a slow link the page is never blank: it has the window's colour from
// the first moment (the canvas, black until drawn into, hidden until then),
// and a progress bar of the bytes received until the program starts.
test('pictures that come slowly: the window colour and a progress bar until the cube is drawn', async t => {
  // Each picture's second half comes when the test has looked at the page
  // waiting for it, however long that look takes on a busy machine.
  let sendTheRest;
  const looked = new Promise(resolve => { sendTheRest = resolve; });
  const slowly = body => (request, response) => {
    response.writeHead(200, { 'Content-Type': 'image/bmp', 'Content-Length': body.length });
    response.write(body.subarray(0, body.length / 2));
    looked.then(() => response.end(body.subarray(body.length / 2)));
  };
  const files = Object.fromEntries(Object.entries(pictures).map(([path, body]) => [path, slowly(body)]));
  const { browser, afterTicks } = await openGreeting(t, { query: '&GREETING_PROBE_STOP_TICKS=0', files });
  const bar = await eventually(() => browser.evaluate(`(() => {
    const bar = document.getElementById('loading');
    const box = bar && bar.getBoundingClientRect();
    return bar && bar.value > 0 && bar.value < bar.max && box.width > 0 && box.height > 0
      ? { x: box.x, y: box.y, width: box.width, height: box.height, value: bar.value, max: bar.max } : null;
  })()`), 'a progress bar with some bytes received');
  assert.ok(bar.max >= 6 * 32 * 32 * 3, `the bar counts the pictures' bytes (${bar.value} of ${bar.max})`);
  const background = (await browser.evaluate(`getComputedStyle(document.body).backgroundColor`)).match(/\d+/g).slice(0, 3).map(Number);
  assert.notDeepEqual(background, [255, 255, 255], 'a white page');
  const waiting = await browser.screenshot();
  assert.ok(near(waiting.at(2, 2), background, 1), `the page shows ${waiting.at(2, 2)}, not the window's colour ${background}`);

  sendTheRest();
  await afterTicks(0);
  assert.equal(await browser.evaluate(`document.getElementById('loading')`), null, 'the progress bar is still there');
  const shot = await browser.screenshot();
  expectBox(boxOf(shot, pixel => !isSky(pixel)), middleThird(shot), 'face 4');
});

test('a picture whose transfer stops half-way is named in the box', async t => {
  const body = pictures['/images/2.bmp'];
  const cut = (request, response) => {
    response.writeHead(200, { 'Content-Type': 'image/bmp', 'Content-Length': body.length });
    response.write(body.subarray(0, body.length / 2), () => response.socket.destroy());
  };
  const { server, openDialog } = await openGreeting(t, { files: { ...pictures, '/images/2.bmp': cut } });
  const shown = await openDialog();
  assert.ok(shown.text.startsWith(`Cannot open file "${server.origin}/images/2.bmp". `), shown.text);
});

// A phone: 390 x 844 CSS pixels at 3 device pixels each, touch. Its
// browser takes the WebGL context back when the user switches apps, and
// gives it back later; the user turns the phone sideways.
test('on a phone: device pixels, a context lost and given back, turned sideways', async t => {
  const phone = { width: 390, height: 844, deviceScaleFactor: 3 };
  const errors = 'window.pageErrors = []; addEventListener("error", e => pageErrors.push(e.message));' +
                 'addEventListener("unhandledrejection", e => pageErrors.push(String(e.reason)));';
  // The context is lost as soon as the first frame is on the screen (the
  // browser's first contentful paint, the canvas being hidden until drawn
  // into), by the page itself: a test's call from outside might come only
  // after the 30 ticks on a busy machine. A context lost before its canvas
  // was ever shown is shown by Chromium as a sad face of its own.
  const loseAtFirstDraw = `(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (...args) {
      const gl = getContext.apply(this, args);
      if (gl && !window.lose) {
        window.lose = gl.getExtension('WEBGL_lose_context');
        const draw = gl.drawArrays.bind(gl);
        gl.drawArrays = (...a) => {
          draw(...a);
          if (!window.lost) {
            window.lost = true;
            const loseOnceShown = () => {
              if (!performance.getEntriesByName('first-contentful-paint').length)
                return setTimeout(loseOnceShown, 5);
              lose.loseContext();
              window.traceAtLoss = Module.probeTrace || '';
            };
            setTimeout(loseOnceShown);
          }
        };
      }
      return gl;
    };
  })();`;
  const { browser, trace, dialog, afterTicks } =
    await openGreeting(t, { query: '&GREETING_PROBE_STOP_TICKS=30', phone, pageScript: errors + loseAtFirstDraw });
  await eventually(async () => (await trace()).some(line => line.startsWith('OnPaint end')), 'the first paint');
  assert.deepEqual(await browser.evaluate(`(() => { const c = document.getElementById('canvas'); return [c.width, c.height]; })()`),
                   [1170, 2532], 'the canvas at device pixels');
  assert.deepEqual(await browser.evaluate('[document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight]'),
                   [390, 844], 'nothing to scroll');
  assert.equal(await browser.evaluate(`getComputedStyle(document.getElementById('canvas')).touchAction`), 'none', 'no zoom or scroll by touch');
  // The page itself can be zoomed, as every page must for those who enlarge pages.
  assert.doesNotMatch(await browser.evaluate(`document.querySelector('meta[name=viewport]').content`), /user-scalable=no|maximum-scale/);

  // What assistive technology is told of the canvas: a picture, named by the caption.
  const { root } = await browser.page('DOM.getDocument', {});
  const { nodeId } = await browser.page('DOM.querySelector', { nodeId: root.nodeId, selector: '#canvas' });
  const { nodes } = await browser.page('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
  assert.equal(nodes[0].name.value, caption);
  assert.equal(nodes[0].role.value, 'image');

  // Lost: ticks and paints go on, drawing nothing, raising nothing.
  await eventually(() => browser.evaluate(`document.getElementById('canvas').getContext('webgl').isContextLost()`), 'the context lost');
  const atLoss = (await browser.evaluate('traceAtLoss')).split('\n');
  const ticksAtLoss = count(atLoss, 'OnTimer end');
  assert.ok(ticksAtLoss < 20, `lost after ${ticksAtLoss} ticks`);
  // Paints come at the browser's animation frames, which a busy machine
  // makes few; the last one comes after the last tick.
  const lines = await afterTicks(30);
  const paintsWhileLost = count(lines, 'OnPaint end') - count(atLoss, 'OnPaint end');
  assert.ok(paintsWhileLost >= 1 && fields(lines.at(-1))[0] === 'OnPaint', `${paintsWhileLost} paints while lost`);
  const lost = await browser.screenshot();
  assert.equal(boxOf(lost, pixel => !near(pixel, lost.at(0, 0), 0)), null, 'nothing drawn while lost');
  assert.equal((await dialog()).open, false, 'no box');
  assert.deepEqual(await browser.evaluate('pageErrors'), []);

  // Given back: the textured cube at the angles the ticks reached (30
  // ticks, 90 degrees: face 5 in front), drawn without waiting for a tick.
  const paintsBefore = count(await trace(), 'OnPaint end');
  await browser.evaluate('lose.restoreContext(); true');
  await eventually(async () => count(await trace(), 'OnPaint end') > paintsBefore, 'a paint after the context came back');
  const restored = await eventually(async () => {
    const shot = await browser.screenshot();
    return isSky(shot.at(1, 1)) ? shot : null;
  }, 'the sky again');
  const face5 = boxOf(restored, pixel => !isSky(pixel));
  expectBox(face5, face5At90(restored), 'face 5 after the context came back');
  const textured = boxOf(restored, pixel => quarterColours(5).some(colour => near(pixel, colour)));
  assert.ok(textured && textured.width > face5.width / 2, 'face 5 shows its picture');
  // With the GL state the program set put back: at 90 degrees no face is
  // drawn over a nearer one whatever the depth test, so it is asked for.
  assert.deepEqual(await browser.evaluate(`(() => {
    const gl = document.getElementById('canvas').getContext('webgl');
    return [gl.isEnabled(gl.DEPTH_TEST), gl.getTexParameter(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER) === gl.NEAREST,
            gl.getTexParameter(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER) === gl.NEAREST];
  })()`), [true, true, true], 'depth test and nearest filters after the context came back');
  assert.deepEqual(await browser.evaluate('pageErrors'), []);

  // Sideways: the client area takes the new shape, and the cube fills it.
  await browser.page('Emulation.setDeviceMetricsOverride', { width: 844, height: 390, deviceScaleFactor: 3, mobile: true });
  await eventually(async () => (await trace()).some(line => line.startsWith('OnResize begin') && fields(line)[4] === '2532x1170'),
                   'a resize to 2532 x 1170');
  const sideways = await eventually(async () => {
    const shot = await browser.screenshot();
    const box = boxOf(shot, pixel => !isSky(pixel));
    return shot.width === 2532 && box && Math.abs(box.width - face5At90(shot).width) <= 1.5 ? shot : null;
  }, 'the cube fitted to the sideways screen');
  expectBox(boxOf(sideways, pixel => !isSky(pixel)), face5At90(sideways), 'face 5 sideways');
});

// The layer's GL keeps each picture it was given in a texture of its own,
// and given the same picture again binds that texture instead of uploading
// it: what is drawn must still be what was given last, changed in place or
// not, with the program's texture settings.
test('the layer\'s GL: a picture given again is drawn as it is now, with the filters the program set', async t => {
  const { browser, afterTicks } = await openGreeting(t, { query: '&GREETING_PROBE_STOP_TICKS=0' });
  await afterTicks(0);
  const given = await browser.evaluate(`(() => {
    const gl = GL11.gl, at = _malloc(12);
    // The texture now bound, read back through a framebuffer: its first pixel and min filter.
    const bound = () => {
      const texture = gl.getParameter(gl.TEXTURE_BINDING_2D), frame = gl.createFramebuffer(), pixel = new Uint8Array(4);
      gl.bindFramebuffer(gl.FRAMEBUFFER, frame);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      gl.deleteFramebuffer(frame);
      return [...pixel.slice(0, 3), gl.getTexParameter(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER) === gl.NEAREST ? 'nearest' : 'other'];
    };
    const give = (colour, width = 2) => {
      for (let i = 0; i < 4; ++i)
        HEAPU8.set(colour, at + 3 * i);
      _glTexImage2D(gl.TEXTURE_2D, 0, gl.RGB, width, width, 0, gl.RGB, gl.UNSIGNED_BYTE, at);
      return bound();
    };
    return [give([200, 0, 0]), give([200, 0, 0]), give([0, 200, 0]), give([0, 200, 0], 0), give([0, 200, 0]), give([0, 0, 200])];
  })()`);
  assert.deepEqual(given, [
    [200, 0, 0, 'nearest'],   // the first time
    [200, 0, 0, 'nearest'],   // the same again
    [0, 200, 0, 'nearest'],   // changed in place
    [255, 255, 255, 'nearest'], // no pixels: white
    [0, 200, 0, 'nearest'],   // the one before, again
    [0, 0, 200, 'nearest'],   // changed again
  ]);
});

// Hidden and shown again: another tab comes to the front, the browser
// freezes the hidden page (its timers and frames stop, as with the screen
// off), and the page's tab comes back; it goes on turning and drawing.
test('hidden behind another tab, frozen and shown again, the page goes on drawing', async t => {
  const { browser, trace } = await openGreeting(t);
  await eventually(async () => count(await trace(), 'OnPaint end') >= 3, 'the first paints');
  const { targetInfos } = await browser.page('Target.getTargets');
  const page = targetInfos.find(target => target.type === 'page' && target.url.includes('/greeting.html'));
  const other = await browser.page('Target.createTarget', { url: 'about:blank' });
  await eventually(async () => await browser.evaluate('document.visibilityState') === 'hidden', 'the page hidden');
  await browser.page('Page.setWebLifecycleState', { state: 'frozen' });
  await new Promise(resolve => setTimeout(resolve, 1000));
  await browser.page('Page.setWebLifecycleState', { state: 'active' });
  await browser.page('Target.activateTarget', { targetId: page.targetId });
  await browser.page('Target.closeTarget', { targetId: other.targetId });
  await eventually(async () => await browser.evaluate('document.visibilityState') === 'visible', 'the page shown again');
  const lines = await trace();
  const [paints, angle] = [count(lines, 'OnPaint end'), Number(fields(lines.filter(line => line.startsWith('OnPaint end')).at(-1))[2])];
  const later = await eventually(async () => {
    const now = await trace();
    const last = now.filter(line => line.startsWith('OnPaint end')).at(-1);
    return count(now, 'OnPaint end') >= paints + 5 && Number(fields(last)[2]) !== angle ? now : null;
  }, 'paints at new angles after the page was shown again');
  assert.ok(count(later, 'OnTimer end') > 0);
  // On the screen too: the cube, drawn at one angle and then at another.
  const first = await eventually(async () => { const shot = await browser.screenshot(); return boxOf(shot, pixel => !isSky(pixel)) ? shot : null; },
                                 'the cube on the screen');
  await eventually(async () => {
    const shot = await browser.screenshot();
    const [a, b] = [boxOf(first, pixel => !isSky(pixel)), boxOf(shot, pixel => !isSky(pixel))];
    return b && (a.x !== b.x || a.width !== b.width || a.y !== b.y || a.height !== b.height);
  }, 'the cube turning on the screen');
});

// The page as built: the real greeting.html, with the default pictures
// beside it.
test('the built page shows its default pictures', async t => {
  const server = await startServer(pageFiles(folder));
  const browser = await startBrowser();
  t.after(async () => { await browser.close(); await server.close(); });
  await browser.open(`${server.origin}/greeting.html`);
  await eventually(async () => {
    const shot = await browser.screenshot();
    return boxOf(shot, pixel => !isSky(pixel) && !isWhite(pixel));
  }, 'coloured pictures on the cube');
  assert.equal(await browser.evaluate(`document.getElementById('message').open`), false, 'no error dialog');
  for (const face of [1, 2, 3, 4, 5, 6])
    assert.ok(server.sent.paths.includes(`/images/${face}.bmp`), `images/${face}.bmp fetched`);
  assert.ok(readFileSync(`${folder}/greeting.png`).length > 0, 'the page icon is beside it');
  assert.ok((await browser.evaluate(`document.querySelector('link[rel=icon]')?.href`) || '').endsWith('/greeting.png'),
            'the page names its icon');
});
