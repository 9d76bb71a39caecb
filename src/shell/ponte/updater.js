// The self-update part of the bridge: `ponte.updater.check()` gives null or an update record whose
// `download`, `install` and `downloadAndInstall` report progress over a channel. Failures reject with
// an Error whose `message` is the shell's text.
(() => {
  'use strict';
  const ponte = window.ponte;
  if (!ponte || ponte.updater) return;
  const asError = (e) => {
    throw e instanceof Error ? e : new Error(typeof e === 'string' ? e : JSON.stringify(e));
  };
  const call = (op, args) => ponte.invoke('plugin:updater|' + op, args || {}).catch(asError);
  const progress = (onEvent) => new ponte.Channel((m) => {
    if (typeof onEvent === 'function') onEvent(m);
  });

  class Update {
    constructor(meta) {
      Object.assign(this, meta);
    }
    // `rid` names the update in the shell, which keeps its package and signature.
    download(onEvent) {
      return call('download', { rid: this.rid, onEvent: progress(onEvent) });
    }
    install() {
      return call('install', { rid: this.rid });
    }
    downloadAndInstall(onEvent) {
      return call('download_and_install', { rid: this.rid, onEvent: progress(onEvent) });
    }
  }

  ponte.updater = Object.freeze({
    check: () => call('check').then((r) => (r == null ? null : new Update(r))),
    Update,
  });
})();
