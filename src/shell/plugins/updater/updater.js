// ponte.updater: the self-update part of the script bridge. Attaches itself only when the core
// bridge `ponte` exists.
//
//   const update = await ponte.updater.check();   // null, or an update record
//   update.version, update.notes, update.pub_date
//   await update.downloadAndInstall((e) => { /* e.event: "Started" | "Progress" | "Finished" */ });
(function () {
  'use strict';
  var ponte = window.ponte;
  if (!ponte || ponte.updater) return;

  // Rejections always carry an Error whose message is the shell's text.
  function asError(e) {
    if (e instanceof Error) return e;
    return new Error(typeof e === 'string' ? e : (e && e.message) || String(e));
  }
  function call(op, args) {
    return ponte.invoke('plugin:updater|' + op, args || {}).catch(function (e) {
      throw asError(e);
    });
  }
  function channel(onEvent) {
    return new ponte.Channel(function (message) {
      if (typeof onEvent === 'function') onEvent(message);
    });
  }
  function nothing() {}

  function Update(r) {
    this.rid = r.rid;
    this.version = r.version;
    this.currentVersion = r.currentVersion;
    this.notes = r.notes;
    this.pub_date = r.pub_date;
  }
  // Downloads the package beside the running program (progress: Started, Progress..., Finished).
  Update.prototype.download = function (onEvent) {
    return call('download', { rid: this.rid, onEvent: channel(onEvent) }).then(nothing);
  };
  // Verifies the downloaded package's signature and puts it in place of the running program.
  Update.prototype.install = function () {
    return call('install', { rid: this.rid }).then(nothing);
  };
  Update.prototype.downloadAndInstall = function (onEvent) {
    return call('download_and_install', { rid: this.rid, onEvent: channel(onEvent) }).then(nothing);
  };

  Object.defineProperty(ponte, 'updater', {
    value: Object.freeze({
      check: function () {
        return call('check').then(function (r) {
          return r ? new Update(r) : null;
        });
      }
    }),
    enumerable: true
  });
})();
