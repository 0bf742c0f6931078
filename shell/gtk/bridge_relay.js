// The relay of the command bridge, injected into the top frame in the shell's
// own script world: the only place that can post to the native handler. It
// adds the calling document's origin, which the page cannot forge.
// The file is one function expression: the shell appends the call with the
// relay's settings, e.g. `({"answerMark":"…"});`.
((settings) => {
  'use strict';
  const handler = window.webkit.messageHandlers.zelvanto;
  const mark = settings.answerMark;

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
    // The native side answers through the reply's error message, marked (see on_bridge_message in
    // gtk_shell.cpp); anything else is WebKit's own failure, or no answer at all.
    const failed = (error) => answer(call.id, JSON.stringify({ ok: false, error }));
    handler.postMessage({ origin: location.origin, command: call.command, args: call.args }).then(
      () => failed('no answer'),
      (error) => {
        const text = String(error?.message ?? error);
        if (text.startsWith(mark)) answer(call.id, text.slice(mark.length));
        else failed(text);
      },
    );
  });
})
