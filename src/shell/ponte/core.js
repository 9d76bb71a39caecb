// The shell's script bridge, `window.ponte`: commands, events, window control and progress channels.
// Requests go to the shell through a relay in a script world that the page cannot reach (relay.js);
// answers, events and channel messages come back through `__ponte_entrega`.
(() => {
  'use strict';
  if (window.ponte) return;

  const bytes = new Uint8Array(12);
  crypto.getRandomValues(bytes);
  const nonce = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  const label = typeof window.__ponte_rotulo === 'string' ? window.__ponte_rotulo : 'main';

  let seq = 0;
  let channelSeq = 0;
  let handlerSeq = 0;
  const pending = new Map();   // call id -> {resolve, reject, channels}
  const handlers = new Map();  // listener key -> handler
  const channels = new Map();  // channel id -> Channel

  class Channel {
    constructor(onmessage) {
      this.id = ++channelSeq;
      this.onmessage = typeof onmessage === 'function' ? onmessage : () => {};
      channels.set(this.id, this);
    }
    toJSON() {
      return { __canal__: this.id };
    }
  }

  function invoke(cmd, args) {
    return new Promise((resolve, reject) => {
      const id = ++seq;
      const used = [];
      if (args && typeof args === 'object') {
        for (const v of Object.values(args)) if (v instanceof Channel) used.push(v.id);
      }
      let text;
      // The nonce and call id go first: a request the shell cannot read whole is still answered when
      // they come before the fault (shell/core/bridge_request.hpp).
      try {
        text = JSON.stringify({ n: nonce, id, cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (e) {
        reject(String(e));
        return;
      }
      pending.set(id, { resolve, reject, channels: used });
      document.dispatchEvent(new CustomEvent('ponte:pedido', { detail: text }));
    });
  }

  function deliver(m) {
    if (!m || typeof m !== 'object') return;
    if (m.t === 'r' && m.n === nonce) {
      const p = pending.get(m.id);
      if (!p) return;
      pending.delete(m.id);
      for (const c of p.channels) channels.delete(c);
      if (m.ok) p.resolve(m.v);
      else p.reject(m.v);
    } else if (m.t === 'e' && m.r) {
      const h = handlers.get(m.r.handler);
      if (h) h({ event: m.r.event, id: m.r.id, payload: m.r.payload });
    } else if (m.t === 'c' && m.n === nonce) {
      const c = channels.get(m.c);
      if (c) c.onmessage(m.m);
    }
  }
  Object.defineProperty(window, '__ponte_entrega', { value: deliver, writable: false, configurable: false });

  const event = {
    listen(name, handler) {
      const key = nonce + ':' + ++handlerSeq;
      handlers.set(key, handler);
      return invoke('plugin:event|listen', { event: name, handler: key }).then(
        (eventId) => () => {
          handlers.delete(key);
          return invoke('plugin:event|unlisten', { event: name, eventId });
        },
        (e) => {
          handlers.delete(key);
          throw e;
        });
    },
    emit(name, payload) {
      return invoke('plugin:event|emit', { event: name, payload });
    },
    emitTo(target, name, payload) {
      return invoke('plugin:event|emit_to', { target, event: name, payload });
    },
  };

  class LogicalSize {
    constructor(width, height) {
      this.type = 'Logical';
      this.width = width;
      this.height = height;
    }
  }

  function windowHandle() {
    const op = (name, args) => invoke('plugin:window|' + name, args || {});
    return Object.freeze({
      label,
      setFullscreen: (on) => op('set_fullscreen', { value: on }),
      setSize: (size) => op('set_size', { width: size && size.width, height: size && size.height }),
      center: () => op('center'),
      close: () => op('close'),
    });
  }

  const ponte = {
    invoke,
    Channel,
    event,
    window: { getCurrentWindow: windowHandle, LogicalSize },
  };
  Object.defineProperty(window, 'ponte', { value: ponte, writable: false, configurable: false, enumerable: true });
})();
