// Runs before the program's own script: the program was compiled while the
// page arrived (shell.html), and is instantiated from that. Where that
// cannot be had (a server that does not say application/wasm, a page
// served under another name), the program is compiled here from its bytes.
Module['instantiateWasm'] = (imports, receive) => {
  const instantiate = module => WebAssembly.instantiate(module, imports).then(instance => receive(instance, module));
  const fromBytes = () => fetch(wasmBinaryFile, { credentials: 'same-origin' })
    .then(response => response.arrayBuffer()).then(bytes => WebAssembly.compile(bytes)).then(instantiate);
  (Module['compiledProgram'] || Promise.reject()).then(instantiate).catch(fromBytes);
  return {};
};

// The page starts the program itself once the runtime is ready, rather than
// Emscripten's callMain: a page's program has no command line (argc 0), and
// its main returns into the browser's loop, which callMain would follow with
// exit() and an ExitStatus thrown and caught, a few milliseconds on a
// phone's processor before the first frame.
Module['onRuntimeInitialized'] = () => Module['_main'](0, 0);
