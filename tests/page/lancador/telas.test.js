'use strict';
// The screen as laid out: the wide grid, the narrow one, reduced motion, the layers, the long
// account name, the fallback fonts; screenshots of each into the build folder.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const h = require('./lib/harness');

let amb;
before(async () => { amb = await h.iniciar(); });
after(async () => { await amb.parar(); });

const caixa = (pagina, sel) => pagina.$eval(sel, (e) => {
  const r = e.getBoundingClientRect();
  return { x: r.x, y: r.y, w: r.width, h: r.height, direita: r.right, baixo: r.bottom };
});
const estilo = (pagina, sel, props) => pagina.$eval(sel, (e, p) => {
  const c = getComputedStyle(e);
  return Object.fromEntries(p.map((k) => [k, c.getPropertyValue(k)]));
}, props);

async function pronta(opcoes) {
  amb.jogo.estado.contas.tkL = { displayName: 'Sir Aurelião de Quelmora, Guardião do Portão da Torre de Vésper e do Moinho Velho' };
  const aberta = await h.abrir(amb, {
    // the shipped list, its first server pointing at the test game server
    config: {
      app: '0.140.1',
      servidores: [{ id: 'oficial', nome: 'Oficial', api: amb.jogo.base }, { id: 'local', nome: 'Local (teste no PC)', api: 'http://localhost:3000' }],
    },
    local: { morvil_tok: 'tkL' },
    ponte: { comandos: { jogo_estado: { ok: 140 } }, updater: { check: { ok: { version: '0.141.0' } } } },
    ...opcoes,
  });
  await aberta.pagina.waitForFunction(() => document.querySelectorAll('#lista .nov').length === 12);
  await h.esperaTexto(aberta.pagina, 'attTx', 'Versão nova: 0.141.0.');
  await aberta.pagina.waitForLoadState('load');
  return aberta;
}

test('1280 x 720: two columns, header and footer across, nothing scrolls but the list', async () => {
  const { pagina, erros, fechar } = await pronta({});
  await pagina.screenshot({ path: path.join(h.capturas(), 'pagina-1280x720.png') });
  const [cab, esq, dir, rod, jogar, srv, msg] = await Promise.all(
    ['header', '#esq', '#dir', 'footer', '#jogar', '#srv', '#jogarMsg'].map((s) => caixa(pagina, s)));
  assert.equal(esq.x, 34);
  assert.ok(esq.w >= 360 && esq.w <= 440, 'left column ' + esq.w);
  assert.ok(dir.x >= esq.direita + 18 - 0.5, 'right column beside the left');
  assert.equal(cab.y, 26);
  assert.equal(cab.w, 1280 - 68);
  assert.equal(rod.baixo, 720 - 22);
  assert.ok(Math.abs(jogar.direita - (1280 - 34)) < 1 && Math.abs(srv.direita - (1280 - 34)) < 1, 'right-aligned');
  assert.ok(srv.baixo < jogar.y && jogar.baixo < msg.y, 'server, JOGAR, message from top to bottom');
  assert.ok(msg.baixo <= rod.y, 'stacked at the bottom of the column');
  assert.ok(jogar.w >= 320 && srv.w >= 320);
  assert.equal(await pagina.evaluate(() => [document.scrollingElement.scrollHeight, document.scrollingElement.scrollWidth].join()), '720,1280');
  assert.ok(await pagina.$eval('#lista', (e) => e.scrollHeight > e.clientHeight && getComputedStyle(e).overflowY === 'auto'));

  // the long account name stays on one line with an ellipsis
  await h.esperaTexto(pagina, 'contaNome', 'Sir Aurelião de Quelmora, Guardião do Portão da Torre de Vésper e do Moinho Velho');
  const nome = await pagina.$eval('#contaNome', (e) => [e.scrollWidth > e.clientWidth, getComputedStyle(e).textOverflow, e.getClientRects().length]);
  assert.deepEqual(nome, [true, 'ellipsis', 1]);
  assert.ok((await caixa(pagina, '#contaNome')).h < 30);

  // layers: the background reaches 3% beyond the window and zooms; the lights do not take the pointer
  assert.deepEqual(await pagina.$eval('#fundo', (e) => [e.offsetLeft, e.offsetTop, e.offsetWidth, e.offsetHeight]
    .map(Math.round)), [-38, -22, 1357, 763]);
  // at every point of the zoom the picture covers the whole window
  const cobre = await pagina.$eval('#fundo', (e) => {
    const [anim] = e.getAnimations();
    const saida = [];
    for (const t of [0, 10000, 20000, 30000, 39999]) {
      anim.currentTime = t;
      const r = e.getBoundingClientRect();
      saida.push(r.left <= 0 && r.top <= 0 && r.right >= innerWidth && r.bottom >= innerHeight);
    }
    return saida;
  });
  assert.deepEqual(cobre, [true, true, true, true, true]);
  assert.deepEqual(await estilo(pagina, '#fundo', ['animation-name', 'animation-duration', 'image-rendering']),
    { 'animation-name': 'zoom', 'animation-duration': '40s', 'image-rendering': 'pixelated' });
  assert.deepEqual(await estilo(pagina, '#fx', ['pointer-events', 'display']), { 'pointer-events': 'none', display: 'block' });
  assert.equal(await pagina.$eval('#fx i', (e) => getComputedStyle(e).animationName), 'sobe');
  assert.deepEqual(await estilo(pagina, '#app', ['z-index']), { 'z-index': '2' });
  assert.deepEqual(erros, []);
  await fechar();
});

test('the dialogs over the screen', async () => {
  const { pagina, fechar } = await pronta({});
  await pagina.click('#btCfg');
  const painel = await caixa(pagina, '#cfg .painel');
  assert.equal(painel.w, 520);
  assert.ok(Math.abs(painel.x + painel.w / 2 - 640) < 1 && Math.abs(painel.y + painel.h / 2 - 360) < 1, 'centred');
  assert.equal(await estilo(pagina, '#cfg', ['z-index']).then((e) => e['z-index']), '10');
  await pagina.screenshot({ path: path.join(h.capturas(), 'pagina-configuracoes.png') });
  await pagina.keyboard.press('Escape');
  await pagina.click('#btCred');
  await pagina.screenshot({ path: path.join(h.capturas(), 'pagina-creditos.png') });
  await fechar();
});

test('900 px wide: one column, the right column stretched, no minimum widths', async () => {
  const { pagina, fechar } = await pronta({ viewport: { width: 900, height: 720 } });
  await pagina.screenshot({ path: path.join(h.capturas(), 'pagina-900x720.png') });
  const [esq, dir, jogar, srv, rod] = await Promise.all(['#esq', '#dir', '#jogar', '#srv', 'footer'].map((s) => caixa(pagina, s)));
  assert.equal(esq.w, 900 - 68);
  assert.ok(dir.y >= esq.baixo + 17.5, 'right column below the left');
  assert.equal(jogar.w, 900 - 68);
  assert.equal(srv.w, 900 - 68);
  assert.ok(rod.y >= dir.baixo);
  await fechar();
});

test('reduced motion: the background stands still and no lights show', async () => {
  const { pagina, fechar } = await pronta({ reducedMotion: 'reduce' });
  await pagina.screenshot({ path: path.join(h.capturas(), 'pagina-movimento-reduzido.png') });
  assert.deepEqual(await estilo(pagina, '#fundo', ['animation-name', 'transform']), { 'animation-name': 'none', transform: 'none' });
  assert.equal((await estilo(pagina, '#fx', ['display'])).display, 'none');
  await fechar();
});

test('without the web fonts the fallbacks apply; hidden always wins', async () => {
  const { pagina, fechar } = await pronta({});
  const fontes = await pagina.evaluate(() => [document.fonts.check('16px "Cinzel"'), [...document.fonts].length]);
  assert.equal(fontes[1], 0, 'no web font loaded here');
  assert.match((await estilo(pagina, 'body', ['font-family']))['font-family'], /^"Pixelify Sans", system-ui, .*sans-serif$/);
  for (const sel of ['.logo', '#jogar', '.ok-bt', '.painel h2']) {
    assert.match((await estilo(pagina, sel, ['font-family']))['font-family'], /^Cinzel, Georgia, serif$/, sel);
  }
  assert.deepEqual(await estilo(pagina, '.logo', ['font-size']), { 'font-size': '62px' });
  assert.deepEqual(await estilo(pagina, '#jogar', ['font-size', 'font-weight']), { 'font-size': '30px', 'font-weight': '700' });
  // every hidden element is out of the layout, whatever its display rule
  const visiveis = await pagina.$$eval('[hidden]', (l) => l.filter((e) => e.getClientRects().length > 0).map((e) => e.id));
  assert.deepEqual(visiveis, []);
  assert.equal(await pagina.$eval('#contaSair', (b) => { b.hidden = true; return getComputedStyle(b).display; }), 'none');
  await fechar();
});
