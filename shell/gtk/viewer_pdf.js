// Injected into every frame of a viewer window before the frame's own
// scripts. The engine shows a PDF in its built-in PDF.js viewer, which by
// default runs the document's own JavaScript (app.alert, app.response...).
// The viewer announces itself with "webviewerloaded" before it reads its
// options: scripting is turned off there, and the viewer's stored
// preferences may not turn it back on. The page itself still draws.
(() => {
  'use strict';
  if (location.protocol !== 'webkit-pdfjs-viewer:') return;
  document.addEventListener(
    'webviewerloaded',
    (event) => {
      const options = event.detail?.source?.PDFViewerApplicationOptions;
      if (!options) return;
      options.set('disablePreferences', true);
      options.set('enableScripting', false);
    },
    true,
  );
})();
