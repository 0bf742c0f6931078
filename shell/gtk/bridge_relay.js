// The relay of the command bridge, injected into the top frame in the shell's
// own script world: the only place that can post to the native handler. It
// adds the calling document's origin, which the page cannot forge.
(() => {
  'use strict';
  const handler = window.webkit.messageHandlers.zelvanto;

  function answer(id, result) {
    document.dispatchEvent(new CustomEvent('zelvanto:answer', { detail: JSON.stringify({ id, ...result }) }));
  }

  document.addEventListener('zelvanto:invoke', (event) => {
    let call;
    try {
      call = JSON.parse(event.detail);
    } catch {
      return;
    }
    handler.postMessage({ origin: location.origin, command: call.command, args: call.args }).then(
      (text) => answer(call.id, JSON.parse(text)),
      (error) => answer(call.id, { ok: false, error: String(error?.message ?? error) }),
    );
  });
})();
