// The page as the form's window (Form.cpp): its title, the canvas's name,
// colour and visibility, and its icon. Linked in as Emscripten's
// --js-library, beside the layer's GL (GL11.js) and the page's calls
// (Page.js).
mergeInto(LibraryManager.library, {
  // Whether the browser takes the text as a CSS colour.
  GreetingIsColour: function(value) { return CSS.supports('color', UTF8ToString(value)); },

  // The page's icon. The page names it from its first moment, as the same
  // description does (shell.html), so this changes nothing there; it is set
  // after the first frame, once the browser has taken that frame (a task
  // after the next animation frame), so that a page without it asks for it
  // only then.
  GreetingSetPageIcon: function(file) {
    const href = UTF8ToString(file);
    requestAnimationFrame(() => setTimeout(() => {
      // A page that holds its icon itself (a greeting saved as one file) keeps it.
      if (document.querySelector('link[rel=icon][href^="data:"]'))
        return;
      const link = document.querySelector('link[rel=icon]') || document.head.appendChild(document.createElement('link'));
      link.rel = 'icon';
      link.type = 'image/png';
      link.href = href;
    }));
  },

  // The page's title and the canvas's name are the caption: the canvas is
  // the window's picture to assistive technology. (Emscripten's own title
  // call would bring its whole browser runtime into the page's script.)
  // A page whose maker gave it a caption of its own (the maker page's
  // pages: <meta name="greeting-caption">) keeps that one.
  GreetingSetPageCaption: function(caption) {
    const own = document.querySelector('meta[name="greeting-caption"]');
    const text = own ? own.content : UTF8ToString(caption);
    document.title = text;
    document.querySelector('#canvas').setAttribute('aria-label', text);
  },

  // The page keeps the canvas hidden until its first frame is drawn
  // (shell.html); this one is on the screen with it.
  GreetingShowCanvas: function() { document.querySelector('#canvas').style.visibility = 'visible'; },

  GreetingSetCanvasBackground: function(value) {
    document.querySelector('#canvas').style.backgroundColor = UTF8ToString(value);
  },
});
