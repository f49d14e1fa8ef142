// The maker page: photos picked or dropped, made into the six face pictures
// by the greeting's own rule (greeting-maker.wasm), the greeting itself
// turning with them, and what is sent made from it on this device: a GIF, a
// video, the page as a .zip and as one file.
import { zipSync } from 'fflate';
import { startRecording, TicksPerTurn, TickMilliseconds } from './recording.js';

const Faces = 6;
const PictureSize = 512; // as greeting-pictures makes them
// What the recordings are of: the client area greeting-record records.
const FrameWidth = 380, FrameHeight = 324;
// A photo is decoded at no more than this on its shorter side: twice the
// face picture's, enough for the scaling to average over.
const DecodeSide = PictureSize * 2;
// The link preview's card, as the page's tags give it.
const PreviewWidth = 1200, PreviewHeight = 630;

const $ = id => document.getElementById(id);

// ---- The face picture rule, in WebAssembly --------------------------------

const maker = new Promise((resolve, reject) => {
  const script = document.createElement('script');
  script.src = 'greeting-maker.js';
  script.onload = () => GreetingMaker().then(resolve, reject);
  script.onerror = () => reject(new Error('greeting-maker.js did not load'));
  document.head.append(script);
});

// The photo (RGBA, straight alpha) made into face `face`'s BMP file.
async function facePicture(photo, face) {
  const wasm = await maker;
  const input = wasm._malloc(photo.rgba.length), length = wasm._malloc(4);
  try {
    wasm.HEAPU8.set(photo.rgba, input);
    const file = wasm._MakeFacePicture(input, photo.width, photo.height, face, PictureSize, length);
    if (!file)
      throw new Error(`${photo.name}: its face picture could not be made`);
    const bytes = wasm.HEAPU8.slice(file, file + wasm.HEAP32[length >> 2]);
    wasm._free(file);
    return bytes;
  } finally {
    wasm._free(input);
    wasm._free(length);
  }
}

// ---- Photos -----------------------------------------------------------------

// Decodes a photo as the browser reads it (its EXIF orientation honoured),
// at no more than the size it needs; throws with the reason it cannot.
async function decodePhoto(file) {
  const url = URL.createObjectURL(file);
  try {
    // The size first: an image's header, not its pixels.
    const image = new Image();
    image.src = url;
    await new Promise((resolve, reject) => {
      image.onload = resolve;
      image.onerror = () => reject(new Error(/\.hei[cf]$/i.test(file.name)
        ? 'this browser does not read HEIC photos; save it as JPEG first'
        : 'not a picture this browser can read'));
    });
    const scale = Math.min(1, DecodeSide / Math.min(image.naturalWidth, image.naturalHeight));
    const width = Math.max(1, Math.round(image.naturalWidth * scale));
    const height = Math.max(1, Math.round(image.naturalHeight * scale));
    const bitmap = await createImageBitmap(file, { imageOrientation: 'from-image', resizeWidth: width,
                                                   resizeHeight: height, resizeQuality: 'high' });
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    return { name: file.name, width, height, rgba: context.getImageData(0, 0, width, height).data, canvas };
  } catch (error) {
    throw new Error(error.message || 'not a picture this browser can read');
  } finally {
    URL.revokeObjectURL(url);
  }
}

// The photos, one a face; fewer than six fill the faces in turn.
let photos = [];
const pictureCache = new Map(); // photo -> face -> BMP bytes

function photoOfFace(face) { return photos.length ? photos[(face - 1) % photos.length] : null; }

// Each face its own entry, so that one can be replaced or moved alone.
function givePhotosAFaceEach() {
  if (photos.length && photos.length < Faces)
    photos = Array.from({ length: Faces }, (_, i) => photos[i % photos.length]);
}

function note(lines) {
  $('photo-notes').replaceChildren(...lines.map(text => Object.assign(document.createElement('li'), { textContent: text })));
}

// Decodes the files; the readable ones, and a line for each that is not.
async function readPhotos(files) {
  // All at once: the browser decodes them side by side.
  const results = await Promise.allSettled([...files].map(decodePhoto));
  const read = [], notes = [];
  results.forEach((result, i) => {
    if (result.status === 'fulfilled')
      read.push(result.value);
    else
      notes.push(`${files[i].name}: ${result.reason.message}`);
  });
  return { read, notes };
}

async function pickPhotos(files) {
  files = [...files];
  const notes = [];
  if (files.length > Faces) {
    notes.push(`${files.length} photos given, but the cube has six faces: the first six are used.`);
    files = files.slice(0, Faces);
  }
  const { read, notes: refused } = await readPhotos(files);
  note([...notes, ...refused]);
  if (read.length) {
    photos = read;
    changed();
  }
}

async function replacePhoto(face, file) {
  const { read, notes } = await readPhotos([file]);
  note(notes);
  if (!read.length)
    return;
  if (!photos.length)
    photos = [read[0]];
  else {
    givePhotosAFaceEach();
    photos[face - 1] = read[0];
  }
  changed();
}

function movePhoto(from, to) {
  givePhotosAFaceEach();
  [photos[from - 1], photos[to - 1]] = [photos[to - 1], photos[from - 1]];
  changed();
}

// ---- The faces' places --------------------------------------------------------

function drawThumbnail(canvas, photo) {
  const context = canvas.getContext('2d');
  context.clearRect(0, 0, canvas.width, canvas.height);
  if (!photo)
    return;
  const side = Math.min(photo.width, photo.height);
  context.imageSmoothingQuality = 'high';
  context.drawImage(photo.canvas, (photo.width - side) / 2, (photo.height - side) / 2, side, side,
                    0, 0, canvas.width, canvas.height);
}

function dropTarget(element, onFiles) {
  element.addEventListener('dragover', event => { event.preventDefault(); element.classList.add('over'); });
  element.addEventListener('dragleave', () => element.classList.remove('over'));
  element.addEventListener('drop', event => {
    event.preventDefault();
    event.stopPropagation();
    element.classList.remove('over');
    const moved = event.dataTransfer.getData('application/x-greeting-face');
    if (moved)
      return onFiles(null, Number(moved));
    if (event.dataTransfer.files.length)
      onFiles(event.dataTransfer.files);
  });
}

function showFaces() {
  const list = $('faces');
  list.replaceChildren();
  for (let face = 1; face <= Faces; ++face) {
    const photo = photoOfFace(face);
    const item = document.createElement('li');
    item.className = 'face';
    item.dataset.face = face;
    item.draggable = !!photo;
    item.addEventListener('dragstart', event => event.dataTransfer.setData('application/x-greeting-face', String(face)));
    const canvas = Object.assign(document.createElement('canvas'), { width: 160, height: 160 });
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', photo ? `Face ${face}: ${photo.name}` : `Face ${face}: the default picture`);
    drawThumbnail(canvas, photo);
    const name = Object.assign(document.createElement('div'), { className: 'name',
                                                                textContent: `Face ${face}: ${photo ? photo.name : 'default'}` });
    const actions = document.createElement('div');
    actions.className = 'actions';
    const picker = document.createElement('span');
    picker.className = 'picker button quiet';
    const input = Object.assign(document.createElement('input'), { type: 'file', accept: 'image/*', id: `replace-${face}` });
    input.addEventListener('change', () => input.files.length && replacePhoto(face, input.files[0]));
    const label = Object.assign(document.createElement('label'), { htmlFor: input.id, textContent: 'Replace' });
    label.setAttribute('aria-label', `Replace face ${face}'s photo`);
    picker.append(label, input);
    actions.append(picker);
    if (photo) {
      const move = document.createElement('select');
      move.setAttribute('aria-label', `Move face ${face}'s photo to another face`);
      move.append(new Option('Move to…', ''));
      for (let other = 1; other <= Faces; ++other)
        if (other !== face)
          move.append(new Option(`Face ${other}`, String(other)));
      move.addEventListener('change', () => move.value && movePhoto(face, Number(move.value)));
      actions.append(move);
    }
    item.append(canvas, name, actions);
    dropTarget(item, (files, from) => from ? from !== face && movePhoto(from, face) : replacePhoto(face, files[0]));
    list.append(item);
  }
}

// The six face pictures by path, as the greeting reads them; null while
// there are no photos (the page's own default pictures then).
async function facePictureFiles() {
  if (!photos.length)
    return null;
  const files = {};
  for (let face = 1; face <= Faces; ++face) {
    const photo = photoOfFace(face);
    const made = pictureCache.get(photo) || new Map();
    pictureCache.set(photo, made);
    if (!made.has(face))
      made.set(face, await facePicture(photo, face));
    files[`/images/${face}.bmp`] = made.get(face);
  }
  return files;
}

// The default pictures, as the greeting's page has them beside it.
async function defaultPictureFiles() {
  const files = {};
  for (let face = 1; face <= Faces; ++face)
    files[`/images/${face}.bmp`] = await ownFile(`images/${face}.bmp`);
  return files;
}

async function pictureFiles() { return (await facePictureFiles()) || defaultPictureFiles(); }

// ---- The live cube ------------------------------------------------------------

let showing = 0;
async function showCube() {
  const mine = ++showing;
  const files = await facePictureFiles();
  if (mine !== showing)
    return;
  const old = $('cube');
  const cube = old.cloneNode(false);
  cube.removeAttribute('src');
  if (files)
    cube.greetingGiven = { files };
  old.replaceWith(cube);
  cube.src = 'greeting.html';
}

function changed() {
  pictureCache.forEach((_, photo) => { if (!photos.includes(photo)) pictureCache.delete(photo); });
  showFaces();
  showCube().catch(error => note([error.message]));
}

// ---- The caption --------------------------------------------------------------

let describedCaption = '';
const caption = () => $('caption').value.trim() || describedCaption;

function showCaption() { $('window-caption').textContent = caption(); }

// ---- Files of our own and files made -----------------------------------------

async function ownFile(name) {
  const response = await fetch(name, { cache: 'no-cache' });
  if (!response.ok)
    throw new Error(`${name}: ${response.statusText || 'HTTP ' + response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

function save(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = Object.assign(document.createElement('a'), { href: url, download: name, textContent: `Save ${name} again` });
  link.click();
  const item = document.createElement('li');
  item.append(`${name} made (${Math.round(blob.size / 1024)} KiB): `, link);
  // The share sheet (a messenger, a mail) where the browser can share files.
  const file = new File([blob], name, { type: blob.type });
  if (navigator.canShare && navigator.canShare({ files: [file] })) {
    const share = Object.assign(document.createElement('button'), { type: 'button', className: 'quiet', textContent: `Share ${name}` });
    share.addEventListener('click', () => navigator.share({ files: [file], title: caption() }).catch(() => {}));
    item.append(' ', share);
  }
  $('made').prepend(item);
}

// ---- Work with progress and a way to stop --------------------------------------

let working = null;
async function work(what, job) {
  if (working)
    return;
  working = new AbortController();
  const buttons = document.querySelectorAll('.give button');
  buttons.forEach(button => { button.disabled = true; });
  $('work').hidden = false;
  $('progress').value = 0;
  status(`${what}…`);
  try {
    await job(working.signal);
  } catch (error) {
    status(working.signal.aborted ? `${what}: stopped.` : `${what}: ${error.message}`);
    return;
  } finally {
    working = null;
    buttons.forEach(button => { button.disabled = false; });
    if (!videoKind)
      $('make-video').disabled = true;
  }
  $('work').hidden = true;
}

function status(text) { $('work-status').textContent = text; }

// A task of its own after what is queued (input, paints): a message to
// ourselves, which, unlike a timer, is not held back when it comes often.
const yielding = new MessageChannel();
const nextTask = () => new Promise(resolve => {
  yielding.port1.onmessage = () => resolve();
  yielding.port2.postMessage(null);
});

// One whole turn, tick by tick, each frame handed to the worker that
// encodes it as `kind`; never more than a few frames ahead of it.
async function recordTurn(kind, signal) {
  const recording = await startRecording({ host: $('recordings'), files: await pictureFiles(),
                                           width: FrameWidth, height: FrameHeight });
  const worker = new Worker('make-worker.js');
  try {
    let encoded = 0, failure = null, result = null, wake = () => {};
    worker.onmessage = ({ data }) => {
      if (data.encoded !== undefined)
        encoded = data.encoded;
      if (data.error)
        failure = new Error(data.error);
      if (data.file)
        result = data.file;
      wake();
    };
    worker.onerror = event => { failure = new Error(event.message || 'the encoder failed'); wake(); };
    const waitFor = async ready => {
      while (!ready() && !failure && !signal.aborted)
        await new Promise(resolve => { wake = resolve; signal.addEventListener('abort', resolve, { once: true }); });
      if (failure)
        throw failure;
      if (signal.aborted)
        throw new Error('stopped');
    };
    worker.postMessage({ start: kind, width: FrameWidth, height: FrameHeight, frames: TicksPerTurn,
                         tickMilliseconds: TickMilliseconds });
    for (let tick = 0; tick < TicksPerTurn; ++tick) {
      await waitFor(() => tick - encoded < 4);
      if (tick > 0)
        recording.tick();
      const frame = recording.read();
      worker.postMessage({ frame }, [frame.buffer]);
      $('progress').value = encoded;
      status(`Rendered ${tick + 1} of ${TicksPerTurn} frames, encoded ${encoded}`);
      await nextTask(); // the page stays responsive meanwhile
    }
    worker.postMessage({ finish: true });
    await waitFor(() => result);
    $('progress').value = TicksPerTurn;
    return result;
  } finally {
    worker.terminate();
    recording.end();
  }
}

// ---- What is sent ---------------------------------------------------------------

let videoKind = null; // 'mp4' or 'webm', as the browser can encode

async function findVideoKind() {
  if (typeof VideoEncoder === 'undefined')
    return null;
  const fits = async codec => (await VideoEncoder.isConfigSupported({ codec, width: FrameWidth, height: FrameHeight,
                                                                      bitrate: 2e6, framerate: 20 }).catch(() => ({}))).supported;
  if (await fits('avc1.42001f'))
    return 'mp4';
  if (await fits('vp09.00.10.08'))
    return 'webm';
  return null;
}

async function makeRecording(kind) {
  await work(kind === 'gif' ? 'Making the GIF' : 'Making the video', async signal => {
    const file = await recordTurn(kind, signal);
    save(new Blob([file.bytes], { type: file.type }), file.name);
  });
}

const escapeHtml = text => text.replace(/[&<>"']/g, c => `&#${c.charCodeAt(0)};`);

// The greeting's page with the sender's caption: as its title, its link
// preview's title, its canvas's name and the window's caption
// (<meta name="greeting-caption">), and its preview image beside it.
function pageWithCaption(page) {
  const own = escapeHtml(caption());
  const described = new DOMParser().parseFromString(page, 'text/html').title;
  let text = page.split(escapeHtml(described)).join(own);
  text = text.split(described).join(own);
  text = text.replace(/<meta property="og:url"[^>]*>\n?/, '')
             .replace(/(<meta property="og:image" content=")[^"]*(")/, '$1greeting-preview.png$2');
  return text.replace('<meta charset="utf-8">', `<meta charset="utf-8">\n<meta name="greeting-caption" content="${own}">`);
}

// The still a link to the page previews with, made by the same rule as
// greeting-record's (preview_card.h, in the page's WebAssembly): the cube
// where three faces show, undistorted, centred on the card.
async function previewStill(files) {
  const wasm = await maker;
  const side = wasm._PreviewSide(PreviewHeight);
  const recording = await startRecording({ host: $('recordings'), files, width: side, height: side });
  try {
    for (let tick = 0; tick < wasm._PreviewTick(); ++tick)
      recording.tick();
    const frame = recording.read();
    const input = wasm._malloc(frame.length);
    wasm.HEAPU8.set(frame, input);
    const rgb = wasm.HEAPU8.subarray(...(at => [at, at + PreviewWidth * PreviewHeight * 3])(wasm._ComposeCard(input, side, PreviewWidth, PreviewHeight)));
    const card = new ImageData(PreviewWidth, PreviewHeight);
    for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4)
      card.data.set([rgb[i], rgb[i + 1], rgb[i + 2], 255], j);
    wasm._free(input);
    const canvas = new OffscreenCanvas(PreviewWidth, PreviewHeight);
    canvas.getContext('2d').putImageData(card, 0, 0);
    return new Uint8Array(await (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer());
  } finally {
    recording.end();
  }
}

const encoder = new TextEncoder(), decoder = new TextDecoder();

async function makeZip() {
  await work('Making the page', async () => {
    const pictures = await pictureFiles();
    const page = encoder.encode(pageWithCaption(decoder.decode(await ownFile('greeting.html'))));
    const files = { 'greeting.html': page, 'index.html': page };
    for (const name of ['greeting.js', 'greeting.wasm', 'greeting.png'])
      files[name] = await ownFile(name);
    files['greeting-preview.png'] = await previewStill(pictures);
    for (const [path, bytes] of Object.entries(pictures))
      files[path.slice(1)] = bytes;
    // Pictures and the program are compressed; the rest little.
    save(new Blob([zipSync(files, { level: 6 })], { type: 'application/zip' }), 'greeting.zip');
  });
}

function base64(bytes) {
  let text = '';
  for (let at = 0; at < bytes.length; at += 0x8000)
    text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
  return btoa(text);
}

// The greeting as one file that opens with nothing beside it: its program,
// script, pictures and icon inside it, given to the page as it starts.
async function makeOneFile() {
  await work('Making the page', async () => {
    const pictures = await pictureFiles();
    let page = pageWithCaption(decoder.decode(await ownFile('greeting.html')));
    const script = decoder.decode(await ownFile('greeting.js')).replace(/<\/script/gi, '<\\/script');
    const program = await ownFile('greeting.wasm'), icon = await ownFile('greeting.png');
    const given = Object.entries(pictures).map(([path, bytes]) => `${JSON.stringify(path)}: bytes('${base64(bytes)}')`);
    const inline = '<script>\n' +
      '  // This page holds its program and its pictures itself.\n' +
      '  window.greetingGiven = (() => {\n' +
      '    const bytes = text => Uint8Array.from(atob(text), c => c.charCodeAt(0));\n' +
      `    return { program: bytes('${base64(program)}'), files: { ${given.join(', ')} } };\n` +
      '  })();\n</script>';
    page = page.replace('<meta charset="utf-8">', `<meta charset="utf-8">\n${inline}`)
               .replace(/<link rel="icon" type="image\/png" href="[^"]*">/, `<link rel="icon" type="image/png" href="data:image/png;base64,${base64(icon)}">`)
               .replace(/<script async type="text\/javascript" src="greeting\.js"><\/script>/, () => `<script>${script}</script>`);
    save(new Blob([page], { type: 'text/html' }), 'greeting.html');
  });
}

// ---- The page's start -------------------------------------------------------------

async function start() {
  $('photos').addEventListener('change', () => pickPhotos($('photos').files));
  dropTarget($('drop'), files => files && pickPhotos(files));
  document.body.addEventListener('dragover', event => event.preventDefault());
  document.body.addEventListener('drop', event => { event.preventDefault(); if (event.dataTransfer.files.length) pickPhotos(event.dataTransfer.files); });
  $('caption').addEventListener('input', showCaption);
  $('make-gif').addEventListener('click', () => makeRecording('gif'));
  $('make-video').addEventListener('click', () => makeRecording(videoKind));
  $('make-zip').addEventListener('click', makeZip);
  $('make-page').addEventListener('click', makeOneFile);
  $('stop').addEventListener('click', () => working && working.abort());
  showFaces();
  showCube();
  describedCaption = new DOMParser().parseFromString(decoder.decode(await ownFile('greeting.html')), 'text/html').title;
  $('caption').placeholder = describedCaption;
  showCaption();
  videoKind = await findVideoKind();
  if (!videoKind) {
    $('make-video').disabled = true;
    $('video-note').hidden = false;
    $('video-note').textContent = 'This browser cannot make videos (it has no H.264 or VP9 encoder); the GIF works everywhere.';
  } else {
    $('make-video').textContent = videoKind === 'mp4' ? 'Video (MP4)' : 'Video (WebM)';
  }
}

start();
