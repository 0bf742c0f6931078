// The page's side of the command bridge, injected into the top frame before
// any script of the page runs:
//   window.__zelvanto.invoke(command, args) -> Promise of the answer's JSON value,
//   rejected with the error text as a plain string.
//   window.__zelvanto.mediaRelay -> "http://127.0.0.1:<port>/<token>/", the
//   address the web view's media player loads archive media from; absent
//   when the shell runs no media relay.
// Calls travel as DOM events to the relay in the shell's own script world,
// which alone can reach the native side; the answers come back the same way.
// The file is one function expression: the shell appends the call with the
// page's settings, e.g. `({"mediaRelay":"http://127.0.0.1:4711/…/"});`.
((settings) => {
  'use strict';
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const dispatch = EventTarget.prototype.dispatchEvent.bind(document);
  const Event_ = CustomEvent;
  const pending = new Map();
  let lastId = 0;

  document.addEventListener('zelvanto:answer', (event) => {
    const { id, answer } = parse(event.detail);
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (answer.ok) call.resolve(answer.value);
    else call.reject(String(answer.error));
  });

  function invoke(command, args = {}) {
    return new Promise((resolve, reject) => {
      let argsJson;
      try {
        argsJson = stringify(args ?? {});
      } catch (error) {
        argsJson = undefined;
      }
      if (typeof argsJson !== 'string') {
        reject(`invalid args for command ${command}: not a JSON value`);
        return;
      }
      const id = ++lastId;
      const detail = stringify({ id, command: String(command), args: argsJson });
      pending.set(id, { resolve, reject });
      dispatch(new Event_('zelvanto:invoke', { detail }));
    });
  }

  const bridge = { invoke };
  if (typeof settings?.mediaRelay === 'string') bridge.mediaRelay = settings.mediaRelay;

  Object.defineProperty(window, '__zelvanto', {
    value: Object.freeze(bridge),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})
