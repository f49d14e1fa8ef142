// The probe's side in a web page (probe.cpp): its trace kept where the
// tests read it. Linked in as Emscripten's --js-library.
mergeInto(LibraryManager.library, {
  GreetingProbeTrace: function(text) { Module['probeTrace'] = (Module['probeTrace'] || '') + UTF8ToString(text); },
});
