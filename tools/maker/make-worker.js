// The maker page's encoder, off the page's thread: the frames of one turn
// in, one file out. A GIF with a palette of its own for every frame (the
// photos' colours kept; our own writer in the page's WebAssembly,
// gif/GifWriter.h), or a video through WebCodecs: H.264 in MP4, VP9 in WebM.
//
//   { start: 'gif' | 'mp4' | 'webm', width, height, frames, tickMilliseconds }
//   { frame: Uint8ClampedArray (RGBA, rows from the top) }   one per frame, in order
//   { finish: true }
// Answers { encoded: N } as frames are done, then { file: { name, type, bytes } },
// or { error }.
import { ArrayBufferTarget as Mp4Target, Muxer as Mp4Muxer } from 'mp4-muxer';
import { ArrayBufferTarget as WebmTarget, Muxer as WebmMuxer } from 'webm-muxer';

let job = null;

// The WebAssembly of the maker page, beside this worker.
let maker = null;
function makerProgram() {
  if (!maker) {
    importScripts('greeting-maker.js');
    maker = GreetingMaker(); // eslint-disable-line no-undef
  }
  return maker;
}

// The GIF as our writer makes it (gif/GifWriter.h): a frame at a time, its
// bytes taken out as they come.
async function gifJob({ width, height, tickMilliseconds }) {
  const wasm = await makerProgram();
  const input = wasm._malloc(width * height * 4);
  const chunks = [];
  const take = () => {
    const at = wasm._GifBytes(), count = wasm._GifTake();
    chunks.push(wasm.HEAPU8.slice(at, at + count));
  };
  wasm._GifStart(width, height, Math.round(tickMilliseconds / 10));
  let encoded = 0;
  return {
    frame(rgba) {
      wasm.HEAPU8.set(rgba, input);
      wasm._GifAdd(input);
      take();
      return ++encoded;
    },
    async finish() {
      wasm._GifFinish();
      take();
      wasm._free(input);
      const bytes = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
      chunks.reduce((at, chunk) => (bytes.set(chunk, at), at + chunk.length), 0);
      return { name: 'greeting.gif', type: 'image/gif', bytes };
    },
  };
}

function videoJob({ start: kind, width, height, frames, tickMilliseconds }) {
  const mp4 = kind === 'mp4';
  const target = mp4 ? new Mp4Target() : new WebmTarget();
  const frameRate = 1000 / tickMilliseconds;
  const muxer = mp4
    ? new Mp4Muxer({ target, video: { codec: 'avc', width, height, frameRate }, fastStart: 'in-memory' })
    : new WebmMuxer({ target, video: { codec: 'V_VP9', width, height, frameRate } });
  let failure = null, encoded = 0;
  const encoder = new VideoEncoder({
    output: (chunk, meta) => { muxer.addVideoChunk(chunk, meta); ++encoded; },
    error: error => { failure = error; postMessage({ error: error.message }); },
  });
  encoder.configure({ codec: mp4 ? 'avc1.42001f' : 'vp09.00.10.08', width, height, bitrate: 2_000_000, framerate: frameRate,
                      latencyMode: 'quality', ...(mp4 ? { avc: { format: 'avc' } } : {}) });
  const microseconds = tickMilliseconds * 1000;
  let index = 0;
  return {
    // Counted once the encoder has taken it: a codec that looks ahead
    // gives its first frames out only after the later ones have come.
    async frame(rgba) {
      const frame = new VideoFrame(rgba, { format: 'RGBA', codedWidth: width, codedHeight: height,
                                           timestamp: index * microseconds, duration: microseconds });
      // A key frame every two seconds, so that a player can seek.
      encoder.encode(frame, { keyFrame: index % (2 * frameRate) === 0 });
      frame.close();
      while (encoder.encodeQueueSize > 2 && !failure)
        await new Promise(resolve => setTimeout(resolve, 5));
      return ++index;
    },
    async finish() {
      await encoder.flush();
      if (failure)
        throw failure;
      if (encoded !== frames)
        throw new Error(`${encoded} of ${frames} frames were encoded`);
      muxer.finalize();
      return mp4 ? { name: 'greeting.mp4', type: 'video/mp4', bytes: new Uint8Array(target.buffer) }
                 : { name: 'greeting.webm', type: 'video/webm', bytes: new Uint8Array(target.buffer) };
    },
  };
}

// One message at a time, in order: a frame waits for the job's start.
let handled = Promise.resolve();
async function handle(data) {
  try {
    if (data.start) {
      job = data.start === 'gif' ? await gifJob(data) : videoJob(data);
    } else if (data.frame) {
      postMessage({ encoded: await job.frame(data.frame) });
    } else if (data.finish) {
      const file = await job.finish();
      postMessage({ file }, [file.bytes.buffer]);
    }
  } catch (error) {
    postMessage({ error: error.message || String(error) });
  }
}
onmessage = ({ data }) => { handled = handled.then(() => handle(data)); };
