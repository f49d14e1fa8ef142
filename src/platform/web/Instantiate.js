// Runs before the program's own script: the program was compiled while the
// page arrived (shell.html), and is instantiated from that; where this
// script has come before the page's compiling began, it is compiled here.
Module['instantiateWasm'] = (imports, receive) => {
  const compiled = Module['compiledProgram'] ||
                   WebAssembly.compileStreaming(fetch(wasmBinaryFile, { credentials: 'same-origin' }));
  compiled.then(module => WebAssembly.instantiate(module, imports).then(instance => receive(instance, module)));
  return {};
};
