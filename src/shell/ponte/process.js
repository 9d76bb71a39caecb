// The process part of the bridge: `ponte.process.exit(code)` and `ponte.process.relaunch()`.
(() => {
  'use strict';
  const ponte = window.ponte;
  if (!ponte || ponte.process) return;
  ponte.process = Object.freeze({
    exit: (code) => ponte.invoke('plugin:process|exit', { code: code === undefined ? 0 : code }),
    relaunch: () => ponte.invoke('plugin:process|restart', {}),
  });
})();
