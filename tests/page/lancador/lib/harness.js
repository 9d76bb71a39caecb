'use strict';
// Common ground of the page tests: one Chromium per test file, the launcher's folder app/ served
// from 127.0.0.1, the test game server, and `abrir` that opens launcher.html in a fresh context
// with a fake bridge, seeded storage and substitute asset files.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const assert = require('node:assert/strict');
const { chromium } = require('playwright-core');
const { servidorEstatico } = require('./estatico');
const { instalarPonte } = require('./ponte-falsa');
const { servidorJogo } = require('../../../servers/jogo-http');

const RAIZ = path.resolve(__dirname, '..', '..', '..', '..');
const APP = path.join(RAIZ, 'app');
const CHROMIUM = process.env.TORVANEL_CHROMIUM || '/usr/bin/chromium';

function capturas() {
  const pasta = process.env.TORVANEL_CAPTURAS || path.join(os.tmpdir(), 'torvanel-capturas');
  fs.mkdirSync(pasta, { recursive: true });
  return pasta;
}

async function iniciar() {
  // launch() starts Chromium on a fresh temporary profile folder (its own --user-data-dir) that
  // it removes on close; every test then opens its own context with empty storage.
  const navegador = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--no-first-run', '--disable-component-update', '--disable-sync',
      // the web-font service is out of reach here; make that certain and immediate
      '--host-resolver-rules=MAP fonts.googleapis.com ~NOTFOUND, MAP fonts.gstatic.com ~NOTFOUND',
    ],
  });
  const estatico = await servidorEstatico(APP);
  const jogo = await servidorJogo().iniciar();
  return {
    navegador, estatico, jogo,
    async parar() {
      await navegador.close();
      await estatico.parar();
      await jogo.parar();
    },
  };
}

// Server list pointing at the test game server.
function configTeste(amb, extra = {}) {
  return {
    app: '9.9.9',
    servidores: [
      { id: 'teste', nome: 'Teste', api: amb.jogo.base },
      { id: 'breve', nome: 'Novo Mundo', api: '' },
      { id: 'morto', nome: 'Desligado', api: 'http://127.0.0.1:9' },
    ],
    ...extra,
  };
}

// opcoes: ponte (fake bridge options, or null for a page without bridge), config (object, or
// a string body served as is, 'falha' for a dropped connection, 'real' for the shipped file;
// default the test list),
// posts (likewise; default the shipped file), local / sessao (storage to seed), viewport,
// reducedMotion, semArmazenamento (storage that throws).
async function abrir(amb, opcoes = {}) {
  const contexto = await amb.navegador.newContext({
    viewport: opcoes.viewport || { width: 1280, height: 720 },
    reducedMotion: opcoes.reducedMotion || 'no-preference',
  });
  const pagina = await contexto.newPage();
  const erros = [];
  pagina.on('pageerror', (e) => erros.push(e));
  const subst = {};
  const config = opcoes.config === undefined ? configTeste(amb) : opcoes.config;
  const corpo = (v) => (v === 'falha' ? null : typeof v === 'string' ? v : JSON.stringify(v));
  if (config !== 'real') subst['launcher-config.json'] = corpo(config);
  if (opcoes.posts !== undefined) subst['discord_posts.json'] = corpo(opcoes.posts);
  const base = amb.estatico.base + amb.estatico.cena(subst);

  if (opcoes.local || opcoes.sessao) {
    // Seed the origin's storage from a page of the same origin before the launcher starts.
    await pagina.goto(base + '/semente');
    await pagina.evaluate(([l, s]) => {
      for (const [k, v] of Object.entries(l || {})) localStorage.setItem(k, v);
      for (const [k, v] of Object.entries(s || {})) sessionStorage.setItem(k, v);
    }, [opcoes.local, opcoes.sessao]);
  }
  if (opcoes.semArmazenamento) {
    await pagina.addInitScript(() => {
      const falha = () => { throw new DOMException('armazenamento negado', 'SecurityError'); };
      Object.defineProperty(window, 'localStorage', { get: falha });
      Object.defineProperty(window, 'sessionStorage', { get: falha });
    });
  }
  if (opcoes.ponte !== null) await pagina.addInitScript(instalarPonte, opcoes.ponte || {});
  await pagina.goto(base + '/launcher.html');
  return { pagina, contexto, erros, fechar: () => contexto.close() };
}

const texto = (pagina, id) => pagina.$eval('#' + id, (e) => e.textContent);

// Waits until the element's text equals `esperado`; on time-out fails showing the text it has.
async function esperaTexto(pagina, id, esperado, timeout = 7000) {
  try {
    await pagina.waitForFunction(([i, t]) => {
      const e = document.getElementById(i);
      return e && e.textContent === t;
    }, [id, esperado], { timeout });
  } catch (e) {
    assert.equal(await texto(pagina, id), esperado, '#' + id);
  }
}

// The fake bridge's record of calls.
const registro = (pagina) => pagina.evaluate(() => window.__ponte.log);
const chamadas = async (pagina, op, nome) => (await registro(pagina))
  .filter((c) => c[0] === op && (nome === undefined || c[1] === nome));
async function esperaChamada(pagina, op, nome, n = 1) {
  await pagina.waitForFunction(([o, c, k]) => window.__ponte.log
    .filter((x) => x[0] === o && (c === null || x[1] === c)).length >= k, [op, nome ?? null, n], { timeout: 7000 });
}
const armazenado = (pagina, k) => pagina.evaluate((c) => localStorage.getItem(c), k);

module.exports = {
  RAIZ, APP, capturas, iniciar, abrir, configTeste, texto, esperaTexto, registro, chamadas,
  esperaChamada, armazenado,
};
