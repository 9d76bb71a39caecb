// Runs in the shell's own script world, in the top frame only. It takes the page's requests and hands
// them to the shell after a header line of its own that carries the address of the document that made
// them, which page scripts cannot change from their own world. The shell bounds and reads the request
// (shell/core/bridge_request.hpp) and calls this function with two of those bounds: `limit`, the most
// UTF-8 bytes one message may take, header line included, and `head`, how much of a longer request it
// reads for the nonce, call id and command.
((limit, head) => {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ponte;
  if (!handler) return;
  // A lone surrogate has no UTF-8 form, so it could not reach the shell as it is. It goes as the JSON
  // escape that stands for it, which means the same inside a JSON string and is no JSON outside one:
  // the shell finds it where the page put it and answers with its argument error.
  const lone = /\p{Cs}/gu;
  const escape = (c) => '\\u' + c.charCodeAt(0).toString(16);
  // The UTF-8 bytes of a text without lone surrogates: 1 to 3 for a UTF-16 unit, 4 for a pair.
  const bytes = (s) => {
    let n = s.length;
    for (let i = 0; i < s.length; i++) {
      const c = s.charCodeAt(i);
      if (c >= 0x80) n += c < 0x800 || (c >= 0xd800 && c <= 0xdfff) ? 1 : 2;
    }
    return n;
  };
  document.addEventListener('ponte:pedido', (e) => {
    const text = e.detail;
    if (typeof text !== 'string') return;
    const url = document.location.href;
    const header = JSON.stringify({ url });
    // No UTF-16 unit takes less than a byte: a message longer than `limit` in units is over it without
    // counting, and one within it is counted as it will be posted.
    if (header.length + 1 + text.length <= limit) {
      const message = header + '\n' + text.replace(lone, escape);
      if (bytes(message) <= limit) {
        handler.postMessage(message);
        return;
      }
    }
    // Over the bound: only the request's head goes (the bridge script writes the nonce, call id and
    // command first), under a header that says so. The shell judges the call like any other and
    // answers it as it answers a longer message, and the launcher never holds the rest of the text.
    // The address goes unless the header is itself over the bound, as the shell would then drop it.
    const cut = JSON.stringify({ url, over: true });
    const fits = cut.length <= limit && bytes(cut) <= limit;
    handler.postMessage((fits ? cut : '{"over":true}') + '\n' + text.slice(0, head).replace(lone, escape));
  }, true);
})
