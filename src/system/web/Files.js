// The page's files for the system seam (File.cpp): the ones the page's
// script was given, held as bytes (`Module.files`, a Uint8Array by full
// path). Linked in as Emscripten's --js-library by every program on the
// seam.
mergeInto(LibraryManager.library, {
  // An open file is the bytes it had when it was opened, as a descriptor
  // keeps a file that is replaced; -1 where there is no file at `path`, -2
  // where `path` is a folder of given files.
  GreetingOpenPageFile: function(pathText) {
    const files = Module['files'] || {};
    const path = UTF8ToString(pathText);
    if (!Object.prototype.hasOwnProperty.call(files, path)) {
      const folder = path.endsWith('/') ? path : path + '/';
      return Object.keys(files).some(name => name.startsWith(folder)) ? -2 : -1;
    }
    const open = Module['openFiles'] || (Module['openFiles'] = []);
    let handle = open.indexOf(null);
    if (handle < 0)
      handle = open.push(null) - 1;
    open[handle] = files[path];
    return handle;
  },

  GreetingPageFileSize: function(handle) { return Module['openFiles'][handle].length; },

  GreetingClosePageFile: function(handle) { Module['openFiles'][handle] = null; },

  // Copies up to `count` bytes from `offset` to `into`; the bytes copied.
  GreetingReadPageFile: function(handle, offset, into, count) {
    const bytes = Module['openFiles'][handle];
    const piece = bytes.subarray(Math.min(offset, bytes.length), Math.min(offset + count, bytes.length));
    HEAPU8.set(piece, into);
    return piece.length;
  },
});
