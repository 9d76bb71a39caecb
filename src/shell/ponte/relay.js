// Runs in the shell's own script world, in the top frame only. It takes the page's requests and hands
// them to the shell after a header line of its own that carries the address of the document that made
// them, which page scripts cannot change from their own world. The shell bounds and reads the request
// (shell/core/bridge_request.hpp).
(() => {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ponte;
  if (!handler) return;
  // A lone surrogate has no UTF-8 form, so it could not reach the shell as it is. It goes as the JSON
  // escape that stands for it, which means the same inside a JSON string and is no JSON outside one:
  // the shell finds it where the page put it and answers with its argument error.
  const lone = /\p{Cs}/gu;
  const escape = (c) => '\\u' + c.charCodeAt(0).toString(16);
  document.addEventListener('ponte:pedido', (e) => {
    const text = e.detail;
    if (typeof text !== 'string') return;
    handler.postMessage(JSON.stringify({ url: document.location.href }) + '\n' + text.replace(lone, escape));
  }, true);
})();
