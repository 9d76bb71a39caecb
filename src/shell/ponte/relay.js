// Runs in the shell's own script world, in the top frame only. It takes the page's requests and hands
// them to the shell together with the address of the document that made them, which page scripts
// cannot change from their own world.
(() => {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ponte;
  if (!handler) return;
  document.addEventListener('ponte:pedido', (e) => {
    const text = e.detail;
    if (typeof text !== 'string') return;
    handler.postMessage(JSON.stringify({ url: document.location.href, msg: text }));
  }, true);
})();
