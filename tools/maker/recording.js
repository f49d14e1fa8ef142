// The greeting played for a recording, in a frame of the maker page: the
// same page, program and reader as greeting.html, given the face pictures
// and a clock of ours in place of the browser's timers and animation
// frames. Each tick of that clock is one tick of the greeting's timer and
// the paint it asks for; the frame is read back from the canvas as drawn,
// however long the device takes to draw it.

export const TickMilliseconds = 50; // the greeting's Timer1
export const TicksPerTurn = 120; // 3 degrees a tick about both axes

// The clock the page runs on: its intervals and animation frames are ours,
// its pixel ratio 1, so that its canvas has the frame's size exactly.
function clockForPage() {
  const intervals = new Map();
  let frames = [];
  let next = 1;
  return {
    prepare(page) {
      Object.defineProperty(page, 'devicePixelRatio', { value: 1, configurable: true });
      page.setInterval = callback => { intervals.set(next, callback); return next++; };
      page.clearInterval = id => { intervals.delete(id); };
      page.requestAnimationFrame = callback => { frames.push(callback); return next++; };
      page.cancelAnimationFrame = () => {};
    },
    // One tick of every timer, then the paints they asked for.
    tick() {
      for (const callback of [...intervals.values()])
        callback();
      const due = frames;
      frames = [];
      for (const callback of due)
        callback(performance.now());
    },
  };
}

// Starts the greeting at width x height with these files (path -> bytes);
// resolves once it has drawn its first frame. `host` is the element the
// frame goes into.
export async function startRecording({ host, files, width, height, pageUrl = 'greeting.html' }) {
  const clock = clockForPage();
  const frame = document.createElement('iframe');
  frame.title = 'The greeting being recorded';
  frame.setAttribute('aria-hidden', 'true');
  frame.tabIndex = -1;
  // Off the screen at its own size: the page sizes its canvas from it.
  Object.assign(frame.style, { position: 'fixed', left: '-20000px', top: '0', border: '0',
                               width: `${width}px`, height: `${height}px` });
  frame.greetingGiven = { files, keepFrames: true, prepare: page => clock.prepare(page) };
  host.append(frame);
  frame.src = pageUrl;
  const page = await new Promise((resolve, reject) => {
    const started = Date.now();
    const poll = () => {
      const view = frame.contentWindow;
      const canvas = view && view.document && view.document.getElementById('canvas');
      const dialog = view && view.document && view.document.getElementById('message');
      if (dialog && dialog.open)
        return reject(new Error(dialog.querySelector('.text').textContent));
      if (canvas && canvas.style.visibility === 'visible' && view.Module && view.Module.webGLContext)
        return resolve(view);
      if (Date.now() - started > 30000)
        return reject(new Error('the greeting did not start'));
      setTimeout(poll, 20);
    };
    poll();
  });
  const gl = page.Module.webGLContext;
  const rowBytes = width * 4;
  return {
    // The frame on the screen now as RGBA rows from the top.
    read() {
      const bottomUp = new Uint8Array(rowBytes * height);
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, bottomUp);
      const rgba = new Uint8ClampedArray(rowBytes * height);
      for (let y = 0; y < height; ++y)
        rgba.set(bottomUp.subarray((height - 1 - y) * rowBytes, (height - y) * rowBytes), y * rowBytes);
      return rgba;
    },
    tick: () => clock.tick(),
    end: () => frame.remove(),
  };
}
