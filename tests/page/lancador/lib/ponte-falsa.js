'use strict';
// A recording stand-in for the shell's script bridge, injected before the page's own script.
// `instalarPonte(opcoes)` runs inside the page (as an init script); `window.__ponte` lets a test
// read what the page asked for and settle pending calls.
//
// opcoes.comandos[nome]: {ok: value} | {erro: value} | {pendente: true}  (default {ok: null})
// opcoes.listen: 'ok' | 'erro'          opcoes.janela: 'ok' | 'nenhuma' | 'lanca'
// opcoes.falhas: names of window operations that reject   opcoes.semTamanho: no LogicalSize
// opcoes.updater: absent = no updater; {check: {ok: null} | {erro: x} | {pendente: true} |
//                 {ok: {version, pendente: true}}}
// opcoes.semRelaunch: no process.relaunch
function instalarPonte(opcoes) {
  const log = [];
  const pendentes = {};
  const ouvintes = {};
  let proximo = 1;

  const responder = (chave, regra, valor) => {
    const r = regra || { ok: valor === undefined ? null : valor };
    if (r.pendente) {
      return new Promise((resolve, reject) => { pendentes[chave] = { resolve, reject }; });
    }
    if ('erro' in r) return Promise.reject(r.erro);
    return Promise.resolve(r.ok);
  };

  const janela = {
    label: 'main',
    setFullscreen(on) { log.push(['setFullscreen', on]); return op('setFullscreen'); },
    setSize(t) { log.push(['setSize', t.width, t.height, t.type]); return op('setSize'); },
    center() { log.push(['center']); return op('center'); },
    close() { log.push(['close']); return op('close'); },
  };
  function op(nome) {
    return (opcoes.falhas || []).includes(nome) ? Promise.reject(new Error(nome + ' falhou')) : Promise.resolve();
  }
  class LogicalSize {
    constructor(width, height) { this.type = 'Logical'; this.width = width; this.height = height; }
  }

  const ponte = {
    invoke(comando, args) {
      log.push(['invoke', comando, args === undefined ? null : JSON.parse(JSON.stringify(args))]);
      return responder(comando, (opcoes.comandos || {})[comando]);
    },
    event: {
      listen(nome, handler) {
        log.push(['listen', nome]);
        if (opcoes.listen === 'erro') return Promise.reject(new Error('sem permissão'));
        const id = proximo++;
        (ouvintes[nome] = ouvintes[nome] || []).push({ id, handler });
        return Promise.resolve(() => {
          log.push(['unlisten', nome]);
          ouvintes[nome] = (ouvintes[nome] || []).filter((o) => o.id !== id);
        });
      },
    },
    window: {
      getCurrentWindow() {
        if (opcoes.janela === 'lanca') throw new Error('sem janela');
        return opcoes.janela === 'nenhuma' ? null : janela;
      },
    },
    process: {},
  };
  if (!opcoes.semTamanho) ponte.window.LogicalSize = LogicalSize;
  if (!opcoes.semRelaunch) {
    ponte.process.relaunch = () => { log.push(['relaunch']); return Promise.resolve(); };
  }
  if (opcoes.updater) {
    ponte.updater = {
      check() {
        log.push(['check']);
        const c = opcoes.updater.check || { ok: null };
        if (c.ok && typeof c.ok === 'object') {
          const rec = {
            version: c.ok.version,
            notes: 'notas',
            pub_date: '2026-12-01T00:00:00Z',
            downloadAndInstall(aoEvento) {
              log.push(['downloadAndInstall']);
              window.__ponte.aoEvento = aoEvento;
              return responder('downloadAndInstall', { pendente: true });
            },
          };
          return Promise.resolve(rec);
        }
        return responder('check', c);
      },
    };
  }
  window.__ponte = {
    log,
    pendentes,
    emitir(nome, payload) {
      for (const o of (ouvintes[nome] || [])) o.handler({ event: nome, id: o.id, payload });
    },
    ouvintes: (nome) => (ouvintes[nome] || []).length,
  };
  window.__fechou = 0;
  window.close = () => { window.__fechou++; };
  window.ponte = ponte;
}

module.exports = { instalarPonte };
