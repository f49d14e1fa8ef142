// The GL 1.1 the program draws with, over the page's WebGL context: the two
// matrix stacks' tops, quads given vertex by vertex, the default 2D texture
// and the depth test, drawn with one small shader that the page makes with
// its context (shell.html's makeGLObjects). It is the part of GL 1.1 the
// program uses, no more; without a WebGL context every call does nothing,
// as GL calls do without a current context.
//
// A page's context can be lost (a phone's browser takes it back when the
// user switches apps): the page asks for it back, draws nothing meanwhile,
// and when it is restored has the page make the objects again, and puts
// back every setting the program made, which GL 1.1 programs set once and
// keep.
//
// GL 1.1 has the one texture, so the program gives each face's picture
// again at every paint. A browser drawing in software spends its GPU
// process's time on every upload (six photos of 1024 x 768 took it most of
// a core), so a picture given again unchanged is drawn from the texture it
// was uploaded into. Each such texture keeps a copy of its pixels to tell
// an unchanged picture from a changed one, made at its second upload (the
// first is the first frame's, and six copies would hold that frame back;
// without a copy, the second upload cannot tell, and uploads again). The
// copies are kept up to a limit, and a picture beyond it is uploaded each
// time, into the one texture.
mergeInto(LibraryManager.library, {
  $GL11: {
    gl: null,
    matrices: null,     // [projection, model-view], column-major 4 x 4
    current: 1,         // the one glMatrixMode chose: 0 projection, 1 model-view
    texturing: false,   // GL_TEXTURE_2D enabled
    vertices: [],       // x, y, z, s, t of the quad being given
    texCoord: [0, 0],
    settings: null, // a Map: what the program set, by what it set, to a call that sets it again
    pictures: null,      // a Map, once there is a context: the uploaded pictures, by where they are and their form, to { texture, pixels }
    picturesBytes: 0,    // of the copies kept in `pictures`
    picturesLimit: 48 << 20, // six pictures of 1920 x 1080

    // Takes the page's context into use, for good, with the objects the
    // page made with it (shell.html), and the answer to its loss.
    start: function(gl) {
      gl.canvas.addEventListener('webglcontextlost', event => event.preventDefault()); // asks for it back
      gl.canvas.addEventListener('webglcontextrestored', () => {
        GL11.forgetPictures(null); // their textures went with the context
        Module['makeGLObjects'](gl);
        for (const set of (GL11.settings || new Map()).values())
          set(gl);
      });
      GL11.matrices = [GL11.identity(), GL11.identity()];
      GL11.pictures = new Map();
      GL11.gl = gl;
    },
    // A setting of the program's, made now and kept to be made again.
    set: function(key, set) {
      (GL11.settings = GL11.settings || new Map()).set(key, set);
      if (GL11.gl)
        set(GL11.gl);
    },
    identity: function() {
      const m = new Float32Array(16);
      m[0] = m[5] = m[10] = m[15] = 1;
      return m;
    },
    product: function(a, b) {
      const m = new Float32Array(16);
      for (let column = 0; column < 4; ++column)
        for (let row = 0; row < 4; ++row) {
          let sum = 0;
          for (let k = 0; k < 4; ++k)
            sum += a[k * 4 + row] * b[column * 4 + k];
          m[column * 4 + row] = sum;
        }
      return m;
    },
    // GL_TEXTURE_2D is the shader's to apply; the rest are WebGL's own.
    enable: function(capability, on) {
      if (capability === 0x0DE1 /* GL_TEXTURE_2D */)
        GL11.texturing = on;
      else
        GL11.set('enable ' + capability, gl => on ? gl.enable(capability) : gl.disable(capability));
    },
    // The uploaded pictures are forgotten, their textures deleted with
    // `gl` (null without a context, or when they went with a lost one),
    // and the one texture is bound again.
    forgetPictures: function(gl) {
      if (gl) {
        for (const picture of GL11.pictures.values())
          gl.deleteTexture(picture.texture);
        gl.bindTexture(gl.TEXTURE_2D, Module['glObjects'].texture);
      }
      GL11.pictures = new Map();
      GL11.picturesBytes = 0;
    },
    // Whether two byte arrays of the same length hold the same bytes.
    same: function(a, b) {
      let at = 0;
      if (a.byteOffset % 4 === 0 && b.byteOffset % 4 === 0) {
        const words = a.length >> 2;
        const a32 = new Uint32Array(a.buffer, a.byteOffset, words), b32 = new Uint32Array(b.buffer, b.byteOffset, words);
        for (; at < words; ++at)
          if (a32[at] !== b32[at])
            return false;
        at = words << 2;
      }
      for (; at < a.length; ++at)
        if (a[at] !== b[at])
          return false;
      return true;
    },
    // The current matrix multiplied on the right by `by`, as GL 1.1 does.
    multiply: function(by) { GL11.matrices[GL11.current] = GL11.product(GL11.matrices[GL11.current], by); },
  },

  // Takes the page's context into use (shell.html makes it, unless it has
  // already), once, as soon as this script has loaded.
  GreetingPrepareGL__deps: ['$GL11'],
  GreetingPrepareGL__postset: '_GreetingPrepareGL();',
  GreetingPrepareGL: function() {
    if (GL11.gl)
      return;
    const gl = Module['makeWebGLContext'](); // null, every time, without WebGL
    if (gl)
      GL11.start(gl);
  },

  // Whether the page has a WebGL context to draw into.
  GreetingStartGL__deps: ['$GL11', 'GreetingPrepareGL'],
  GreetingStartGL: function() {
    _GreetingPrepareGL();
    return GL11.gl ? 1 : 0;
  },

  glViewport__deps: ['$GL11'],
  glViewport: function(x, y, width, height) { GL11.set('viewport', gl => gl.viewport(x, y, width, height)); },
  glClearColor__deps: ['$GL11'],
  glClearColor: function(r, g, b, a) { GL11.set('clearColor', gl => gl.clearColor(r, g, b, a)); },
  glClear__deps: ['$GL11'],
  glClear: function(mask) { if (GL11.gl) GL11.gl.clear(mask); },
  glPixelStorei__deps: ['$GL11'],
  // Both change what a picture's upload makes, so the pictures uploaded
  // before are uploaded again.
  glPixelStorei: function(name, value) {
    GL11.forgetPictures(GL11.gl);
    GL11.set('pixelStorei ' + name, gl => gl.pixelStorei(name, value));
  },
  glTexParameteri__deps: ['$GL11'],
  glTexParameteri: function(target, name, value) {
    GL11.forgetPictures(GL11.gl);
    GL11.set('texParameteri ' + target + ' ' + name, gl => gl.texParameteri(target, name, value));
  },
  glFlush__deps: ['$GL11'],
  glFlush: function() { if (GL11.gl) GL11.gl.flush(); },
  glFinish__deps: ['$GL11'],
  glFinish: function() { if (GL11.gl) GL11.gl.finish(); },

  glGetIntegerv__deps: ['$GL11'],
  // A lost context has no answers: the value is left as it was.
  glGetIntegerv: function(name, value) {
    if (GL11.gl && !GL11.gl.isContextLost())
      HEAP32[value >> 2] = GL11.gl.getParameter(name);
  },

  glEnable__deps: ['$GL11'],
  glEnable: function(capability) { GL11.enable(capability, true); },
  glDisable__deps: ['$GL11'],
  glDisable: function(capability) { GL11.enable(capability, false); },

  // A picture with no pixels (0 x 0) leaves texturing without effect in GL
  // 1.1: the face is white. WebGL would draw it black, so it is made one
  // white pixel.
  glTexImage2D__deps: ['$GL11'],
  glTexImage2D: function(target, level, internalFormat, width, height, border, format, type, pixels) {
    const gl = GL11.gl;
    if (!gl)
      return;
    if (width === 0 || height === 0 || !pixels) {
      gl.bindTexture(gl.TEXTURE_2D, Module['glObjects'].texture);
      gl.texImage2D(target, level, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array([255, 255, 255, 255]));
      return;
    }
    const channels = format === gl.RGBA ? 4 : 3;
    const bytes = HEAPU8.subarray(pixels, pixels + width * height * channels);
    const key = [pixels, width, height, level, internalFormat, format, type].join(' ');
    let picture = GL11.pictures.get(key);
    const givenBefore = !!picture;
    if (picture && picture.pixels && GL11.same(picture.pixels, bytes)) {
      gl.bindTexture(gl.TEXTURE_2D, picture.texture);
      return;
    }
    if (!picture && GL11.picturesBytes + bytes.length <= GL11.picturesLimit) {
      // A texture of its own, set as the one texture is (GL 1.1 has no other).
      picture = { texture: Module['makeTexture'](gl), pixels: null };
      (GL11.settings || new Map()).forEach((set, setting) => {
        if (setting.startsWith('texParameteri '))
          set(gl);
      });
      GL11.pictures.set(key, picture);
      GL11.picturesBytes += bytes.length;
    }
    gl.bindTexture(gl.TEXTURE_2D, picture ? picture.texture : Module['glObjects'].texture);
    gl.texImage2D(target, level, internalFormat, width, height, border, format, type, bytes);
    // Kept to be compared with at the next upload, from the second upload
    // on (above); made in one step, not a zeroed array first, then the copy.
    if (picture && picture.pixels)
      picture.pixels.set(bytes);
    else if (givenBefore)
      picture.pixels = bytes.slice();
  },

  glMatrixMode__deps: ['$GL11'],
  glMatrixMode: function(mode) { GL11.current = mode === 0x1701 /* GL_PROJECTION */ ? 0 : 1; },
  glLoadIdentity__deps: ['$GL11'],
  glLoadIdentity: function() { if (GL11.matrices) GL11.matrices[GL11.current] = GL11.identity(); },
  glOrtho__deps: ['$GL11'],
  glOrtho: function(left, right, bottom, top, near, far) {
    if (!GL11.matrices)
      return;
    const m = GL11.identity();
    m[0] = 2 / (right - left);
    m[5] = 2 / (top - bottom);
    m[10] = -2 / (far - near);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(far + near) / (far - near);
    GL11.multiply(m);
  },
  glRotatef__deps: ['$GL11'],
  glRotatef: function(degrees, x, y, z) {
    if (!GL11.matrices)
      return;
    const length = Math.hypot(x, y, z);
    if (length === 0)
      return;
    x /= length, y /= length, z /= length;
    const a = degrees * Math.PI / 180, c = Math.cos(a), s = Math.sin(a), t = 1 - c;
    const m = GL11.identity();
    m[0] = x * x * t + c;     m[4] = x * y * t - z * s; m[8] = x * z * t + y * s;
    m[1] = y * x * t + z * s; m[5] = y * y * t + c;     m[9] = y * z * t - x * s;
    m[2] = z * x * t - y * s; m[6] = z * y * t + x * s; m[10] = z * z * t + c;
    GL11.multiply(m);
  },

  glBegin__deps: ['$GL11'],
  glBegin: function(mode) { GL11.vertices = []; },
  glTexCoord2f__deps: ['$GL11'],
  glTexCoord2f: function(s, t) { GL11.texCoord = [s, t]; },
  glVertex3f__deps: ['$GL11'],
  glVertex3f: function(x, y, z) { GL11.vertices.push([x, y, z, GL11.texCoord[0], GL11.texCoord[1]]); },
  // The quads given since glBegin, two triangles each.
  glEnd__deps: ['$GL11'],
  glEnd: function() {
    const gl = GL11.gl, quad = GL11.vertices;
    if (!gl || quad.length < 4)
      return;
    const quads = Math.floor(quad.length / 4);
    const data = new Float32Array(quads * 6 * 5);
    let at = 0;
    for (let first = 0; first < quads * 4; first += 4)
      for (const corner of [0, 1, 2, 0, 2, 3]) {
        data.set(quad[first + corner], at);
        at += 5;
      }
    const uniforms = Module['glObjects'].uniforms;
    gl.uniformMatrix4fv(uniforms.matrix, false, GL11.product(GL11.matrices[0], GL11.matrices[1]));
    gl.uniform1i(uniforms.textured, GL11.texturing ? 1 : 0);
    gl.bufferData(gl.ARRAY_BUFFER, data, gl.STREAM_DRAW);
    gl.drawArrays(gl.TRIANGLES, 0, data.length / 5);
  },
});
