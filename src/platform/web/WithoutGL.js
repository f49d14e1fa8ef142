// Runs before the program's own script. Where the browser has no WebGL,
// the program's GL calls must have no effect, as they have on the desktop
// without a context; Emscripten's GL functions would fail instead. So every
// GL function the program imports is wrapped once, at instantiation, to do
// nothing while Module.withoutGL is set (by the layer, when no context can
// be had).
Module['instantiateWasm'] = (imports, receive) => {
  for (const table of Object.values(imports)) {
    for (const key of Object.keys(table)) {
      const call = table[key];
      if (typeof call === 'function' && /^_(emscripten_)?gl[A-Z]/.test(call.name))
        table[key] = (...args) => (Module.withoutGL ? 0 : call(...args));
    }
  }
  WebAssembly.instantiateStreaming(fetch(wasmBinaryFile, { credentials: 'same-origin' }), imports)
    .then(result => receive(result.instance, result.module));
  return {};
};
