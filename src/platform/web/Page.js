// The page around the program, for its window layer (Application.cpp,
// CaseMapping.cpp): the page's file name, lower-casing, the error box as an
// HTML dialog, and the files the program reads at its start fetched before
// it starts. Linked in as Emscripten's --js-library,
// beside the layer's GL (GL11.js) and the form's window (Form.js).
mergeInto(LibraryManager.library, {
  // The page's file name: a folder's address serves its index.html, which
  // is the greeting's page under the folder's name for it (its title is the
  // program's, as the page names it).
  GreetingPageFileName: function() {
    const name = decodeURIComponent(location.pathname.split('/').pop() || 'index.html');
    return allocateUTF8(name === 'index.html' && Module['programPage'] ? Module['programPage'] : name);
  },

  // Letters in lower case, as the browser maps them.
  GreetingLowerCase: function(text) { return allocateUTF8(UTF8ToString(text).toLowerCase()); },

  // A modal dialog over the page, with the caption, the text and an OK
  // button; dialogs asked for while one is open follow it in turn.
  GreetingShowDialog: function(caption, text) {
    const queue = Module.dialogQueue || (Module.dialogQueue = []);
    queue.push([UTF8ToString(caption), UTF8ToString(text)]);
    if (queue.length > 1)
        return;
    const dialog = document.getElementById('message');
    const showNext = () => {
        const [title, message] = queue[0];
        dialog.querySelector('.caption').textContent = title;
        dialog.querySelector('.text').textContent = message;
        dialog.showModal();
        dialog.querySelector('button').focus();
    };
    dialog.onclose = () => {
        queue.shift();
        if (queue.length > 0)
            showNext();
    };
    showNext();
  },

  // Fetches every file (relative to the page) and gives it to the system
  // seam (`Module.files`, by its path from the page's root), then calls
  // `then`. A file that fails, or does not arrive within the time limit, is
  // recorded with its full address and the reason (the server's, the
  // browser's, or "timed out"). Meanwhile the page's progress bar shows the
  // bytes received of all the files (the files received, where a server does
  // not say how long they are).
  GreetingFetchAll: function(files, count, timeLimitMs, then) {
    const names = [];
    for (let i = 0; i < count; ++i)
        names.push(UTF8ToString(HEAPU32[(files >> 2) + i]));
    const record = (name, url, reason) => {
        const [n, u, r] = [name, url, reason].map(s => allocateUTF8(s));
        _GreetingFetchFailed(n, u, r);
        [n, u, r].forEach(_free);
    };
    const bar = document.getElementById('loading');
    const arrivals = names.map(() => ({ received: 0, size: 0, done: false }));
    // Only while the bar is shown (after half a second, shell.html, which
    // then has it show what has come so far): a hidden bar's every change
    // is still style to work out again, on the page's thread, before the
    // first frame.
    const showProgress = () => {
        if (!bar || bar.hidden)
            return;
        const sized = arrivals.every(file => file.size > 0);
        const received = arrivals.reduce((sum, file) => sum + (sized ? file.received : file.done ? 1 : 0), 0);
        const total = sized ? arrivals.reduce((sum, file) => sum + file.size, 0) : arrivals.length;
        bar.max = total;
        bar.value = received;
    };
    Module['showProgress'] = showProgress;
    Promise.all(names.map(async (name, index) => {
        const url = new URL(name, location.href).href;
        const file = arrivals[index];
        // Given to the page instead (shell.html).
        if (Module['files'] && Module['files']['/' + name]) {
            file.done = true;
            return;
        }
        // Asked for by the page at its first moment (shell.html), or now.
        const early = Module['early'] && Module['early'][name];
        if (early)
            delete Module['early'][name];
        const abort = early ? early.abort : new AbortController();
        const timer = setTimeout(() => abort.abort(), timeLimitMs);
        try {
            const response = await (early ? early.response : fetch(url, { cache: 'no-cache', signal: abort.signal }));
            if (!response.ok)
                return record(name, url, response.statusText || ('HTTP ' + response.status));
            file.size = Number(response.headers.get('Content-Length')) || 0;
            const chunks = [];
            for (const reader = response.body.getReader();;) {
                const { done, value } = await reader.read();
                if (done)
                    break;
                chunks.push(value);
                file.received += value.length;
                showProgress();
            }
            if (file.size > 0 && file.received < file.size)
                return record(name, url, 'the transfer stopped after ' + file.received + ' of ' + file.size + ' bytes');
            const bytes = chunks.length === 1 ? chunks[0] : new Uint8Array(file.received);
            if (chunks.length > 1)
                chunks.reduce((at, chunk) => (bytes.set(chunk, at), at + chunk.length), 0);
            (Module['files'] || (Module['files'] = {}))['/' + name] = bytes;
        } catch (error) {
            record(name, url, abort.signal.aborted ? 'timed out' : error.message);
        } finally {
            clearTimeout(timer);
            file.done = true;
            showProgress();
        }
    })).then(() => {
        if (bar)
            bar.remove();
        wasmTable.get(then)();
    });
  },
});
