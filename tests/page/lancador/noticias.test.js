'use strict';
// The news list: bold spans (never markup), the limit of 12, skipped entries, the toggle and
// the two failure texts.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./lib/harness');

let amb;
before(async () => { amb = await h.iniciar(); });
after(async () => { await amb.parar(); });

// The nodes of each card's text block: ['#', text] for a text node, ['b', text] for bold.
const nos = (pagina) => pagina.$$eval('#lista .nov .tx', (l) => l.map((tx) => [...tx.childNodes].map((n) =>
  (n.nodeType === 3 ? ['#', n.data] : [n.nodeName.toLowerCase(), n.textContent, n.childElementCount]))));

test('spans of the text: bold pieces and plain text nodes, nothing read as markup', async () => {
  const casos = [
    ['sem destaque\n\nsegundo parágrafo', [['#', 'sem destaque\n\nsegundo parágrafo']]],
    ['A **nova** torre e **dois** moinhos', [['#', 'A '], ['b', 'nova', 0], ['#', ' torre e '], ['b', 'dois', 0], ['#', ' moinhos']]],
    ['**tudo**', [['b', 'tudo', 0]]],
    ['**a*b** fica', [['#', '**a*b** fica']]],
    ['sobra ** aberto', [['#', 'sobra ** aberto']]],
    ['****', [['#', '****']]],
    ['***x** e **y***', [['#', '*'], ['b', 'x', 0], ['#', ' e '], ['b', 'y', 0], ['#', '*']]],
    ['linha\n**negrito\nquebrado**', [['#', 'linha\n'], ['b', 'negrito\nquebrado', 0]]],
    ['<img src=x onerror="window.__xss=1"> **<i>oi</i>**', [['#', '<img src=x onerror="window.__xss=1"> '], ['b', '<i>oi</i>', 0]]],
  ];
  const posts = casos.map(([texto], i) => ({ id: 'v' + i, titulo: 'T' + i, texto }));
  const { pagina, fechar } = await h.abrir(amb, { posts });
  await pagina.waitForFunction((n) => document.querySelectorAll('#lista .nov').length === n, casos.length);
  const obtido = await nos(pagina);
  casos.forEach(([texto, esperado], i) => assert.deepEqual(obtido[i], esperado, JSON.stringify(texto)));
  assert.equal(await pagina.evaluate(() => window.__xss), undefined);
  assert.equal(await pagina.$$eval('#lista img, #lista i', (l) => l.length), 0);
  await fechar();
});

test('at most the first 12 entries, skipped ones not replaced; titles fall back to the id', async () => {
  const posts = [];
  for (let i = 0; i < 16; i++) posts.push({ id: 'v' + i, titulo: 'Versão ' + i + ': algo', texto: 'texto ' + i });
  posts[2] = null;
  posts[4] = { id: 'v4', titulo: 'sem texto' };
  posts[5] = { id: 'v5', texto: 55 };
  posts[7] = { id: 'v7', texto: 'só o id' };
  posts[8] = { texto: 'nem id' };
  const { pagina, fechar } = await h.abrir(amb, { posts });
  await pagina.waitForFunction(() => document.querySelectorAll('#lista .nov').length > 0);
  const titulos = await pagina.$$eval('#lista .nov .t', (l) => l.map((b) => [b.tagName, b.textContent]));
  assert.deepEqual(titulos.map((t) => t[1]), [
    'Versão 0: algo', 'Versão 1: algo', 'Versão 3: algo', 'Versão 6: algo', 'v7', '',
    'Versão 9: algo', 'Versão 10: algo', 'Versão 11: algo',
  ]);
  assert.ok(titulos.every((t) => t[0] === 'B'));
  assert.deepEqual(await pagina.$$eval('#lista .nov', (l) => l.map((a) => [a.tagName, a.children.length])),
    Array(9).fill(['ARTICLE', 3]));
  await fechar();
});

test('a short list shows all its entries; every card has the toggle, which opens and closes it', async () => {
  const longo = Array.from({ length: 14 }, (_, i) => '✨ Parágrafo ' + i + ' com bastante coisa para contar.').join('\n\n');
  const posts = [{ id: 'v2', titulo: 'Longo', texto: longo }, { id: 'v1', titulo: 'Curto', texto: 'curto' }];
  const { pagina, fechar } = await h.abrir(amb, { posts });
  await pagina.waitForFunction(() => document.querySelectorAll('#lista .nov').length === 2);
  assert.deepEqual(await pagina.$$eval('#lista .mais', (l) => l.map((b) => [b.textContent, b.type])),
    [['ler tudo', 'button'], ['ler tudo', 'button']]);
  const altura = () => pagina.$eval('#lista .nov .tx', (e) => e.getBoundingClientRect().height);
  const fechada = await altura();
  assert.ok(Math.abs(fechada - 13 * 4.4) < 1.5, `about three lines when closed (${fechada}px)`);

  await pagina.click('#lista .nov .mais');
  assert.equal(await pagina.$eval('#lista .nov', (e) => e.className), 'nov aberta');
  assert.equal(await pagina.$eval('#lista .mais', (e) => e.textContent), 'mostrar menos');
  const aberta = await altura();
  assert.ok(aberta > fechada * 4, `full height when open (${aberta}px)`);
  // it grows inside the scrolling list, not the page
  assert.ok(await pagina.$eval('#lista', (e) => e.scrollHeight > e.clientHeight));
  assert.equal(await pagina.evaluate(() => document.scrollingElement.scrollHeight <= innerHeight), true);

  await pagina.click('#lista .nov .mais');
  assert.equal(await pagina.$eval('#lista .nov', (e) => e.className), 'nov');
  assert.equal(await pagina.$eval('#lista .mais', (e) => e.textContent), 'ler tudo');
  await fechar();
});

test('the two failure texts of the list', async () => {
  const casos = [
    ['unreachable file', 'falha', 'Não deu para carregar as novidades.'],
    ['not JSON', '[{"id": "v1",', 'Não deu para carregar as novidades.'],
    ['not an array', '{"v1": {"texto": "x"}}', 'Sem novidades por enquanto.'],
    ['empty array', '[]', 'Sem novidades por enquanto.'],
    ['no usable entry among the first 12', JSON.stringify([...Array(12).fill({ id: 'v' }), { id: 'v13', texto: 'tarde' }]),
      'Sem novidades por enquanto.'],
  ];
  for (const [nome, posts, esperado] of casos) {
    const { pagina, fechar } = await h.abrir(amb, { posts });
    await h.esperaTexto(pagina, 'lista', esperado);
    assert.equal(await pagina.$$eval('#lista .nov', (l) => l.length), 0, nome);
    await fechar();
  }
});
