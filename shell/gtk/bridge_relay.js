// The relay of the command bridge, injected into the top frame in the shell's
// own script world: the only place that can post to the native handler. It
// adds the calling document's origin, which the page cannot forge.
(() => {
  'use strict';
  const handler = window.webkit.messageHandlers.zelvanto;

  // The native answer is JSON text already; it is passed on unparsed so a
  // large answer is parsed once, by the page.
  function answer(id, answerJson) {
    document.dispatchEvent(new CustomEvent('zelvanto:answer', { detail: `{"id":${id},"answer":${answerJson}}` }));
  }

  document.addEventListener('zelvanto:invoke', (event) => {
    let call;
    try {
      call = JSON.parse(event.detail);
    } catch {
      return;
    }
    handler.postMessage({ origin: location.origin, command: call.command, args: call.args }).then(
      (text) => answer(call.id, text),
      (error) => answer(call.id, JSON.stringify({ ok: false, error: String(error?.message ?? error) })),
    );
  });
})();
