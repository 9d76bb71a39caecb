'use strict';
// Start-up of the page: the shipped files, the selector and its stored choice, the version line,
// an unreadable configuration, and the page opened without the bridge.
const { describe, test, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./lib/harness');

let amb;
before(async () => { amb = await h.iniciar(); });
after(async () => { await amb.parar(); });
beforeEach(() => amb.jogo.reiniciar());

describe('with the shipped files', () => {
  test('title, lights, selector, twelve news cards, credits, focus on JOGAR', async () => {
    const { pagina, erros, fechar } = await h.abrir(amb, { config: 'real', ponte: { comandos: { jogo_estado: { ok: 37 } } } });
    assert.equal(await pagina.title(), 'TORVANEL');
    assert.equal(await pagina.$eval('html', (e) => e.lang), 'pt-BR');
    await h.esperaTexto(pagina, 'versao', 'Jogo v37 · app 0.140.1');
    assert.equal(await pagina.$$eval('#fx i', (l) => l.length), 24);
    assert.deepEqual(await pagina.$$eval('#srvSel option', (l) => l.map((o) => [o.value, o.textContent])),
      [['oficial', 'Oficial'], ['local', 'Local (teste no PC)']]);
    await pagina.waitForFunction(() => document.querySelectorAll('#lista .nov').length > 0);
    assert.equal(await pagina.$$eval('#lista .nov', (l) => l.length), 12);
    assert.equal(await pagina.$eval('#lista .nov .t', (e) => e.textContent), 'Versão 140: O Portão da Torre de Vésper');
    assert.equal(await pagina.evaluate(() => document.activeElement.id), 'jogar');
    assert.equal(await pagina.$eval('#cred p', (e) => e.textContent),
      'TORVANEL, criado por halvenmoor. Arte dos personagens, mapas, efeitos, fundo e ícones gerada no PixelLab ' +
      'na conta do criador; parte da arte vem do Universal LPC Spritesheet Character Generator e dos pacotes ' +
      '"[LPC] Terrains" e "[LPC] Monsters" (CC-BY-SA 3.0 / GPL 3.0 / OGA-BY). A lista completa com autores e ' +
      'licenças fica no botão "Créditos da arte", dentro do jogo, em Opções.');
    // every button is a plain button, every icon an image with an empty alternative text
    assert.deepEqual(await pagina.$$eval('button', (l) => l.filter((b) => b.type !== 'button').length), 0);
    assert.deepEqual(await pagina.$$eval('img.ico', (l) => l.filter((i) => i.alt !== '').length), 0);
    assert.deepEqual(erros, []);
    await fechar();
  });

  test('every picture the page shows loads at its size', async () => {
    const { pagina, fechar } = await h.abrir(amb, { config: 'real' });
    await pagina.waitForLoadState('load');
    const icones = await pagina.$$eval('img.ico', (l) => l.map((i) => [i.getAttribute('src'), i.naturalWidth]));
    assert.deepEqual(icones, [
      ['icones/config.png', 65], ['icones/creditos.png', 72], ['icones/sair.png', 79], ['icones/noticias.png', 66],
      ['icones/conta.png', 66], ['icones/servidor.png', 65], ['icones/atualizar.png', 59],
      ['icones/config.png', 65], ['icones/creditos.png', 72],
    ]);
    const fundo = await pagina.evaluate(async () => {
      const url = getComputedStyle(document.getElementById('fundo')).backgroundImage.slice(5, -2);
      const img = new Image();
      img.src = url;
      await img.decode();
      return [url === new URL('abertura_fundo.png', location.href).href, img.naturalWidth, img.naturalHeight];
    });
    assert.deepEqual(fundo, [true, 384, 216]);
    await fechar();
  });
});

describe('server selector', () => {
  const casos = [
    ['a stored id of a listed server is selected', 'morto', 'morto'],
    ['a stored id that names no listed server leaves the first one', 'sumiu', 'teste'],
    ['nothing stored: the first one', null, 'teste'],
  ];
  for (const [nome, salvo, esperado] of casos) {
    test(nome, async () => {
      const { pagina, fechar } = await h.abrir(amb, salvo ? { local: { torvanel_servidor: salvo } } : {});
      await pagina.waitForFunction(() => document.querySelectorAll('#srvSel option').length === 3);
      assert.equal(await pagina.$eval('#srvSel', (s) => s.value), esperado);
      // the stored value is not rewritten at start
      assert.equal(await h.armazenado(pagina, 'torvanel_servidor'), salvo);
      await fechar();
    });
  }

  test('a server without api: " (em breve)", red "em breve", JOGAR closed; a change is stored and rechecked', async () => {
    const { pagina, fechar } = await h.abrir(amb, { local: { torvanel_servidor: 'breve' } });
    await h.esperaTexto(pagina, 'srvTx', 'em breve');
    assert.deepEqual(await pagina.$$eval('#srvSel option', (l) => l.map((o) => o.textContent)),
      ['Teste', 'Novo Mundo (em breve)', 'Desligado']);
    assert.equal(await pagina.$eval('#srvBol', (e) => e.className), 'bol mal');
    assert.equal(await pagina.$eval('#jogar', (b) => b.disabled), true);
    assert.equal(await h.texto(pagina, 'jogarMsg'), 'Esse servidor ainda não está no ar.');
    assert.equal(amb.jogo.pedidos('/health').length, 0);

    await pagina.selectOption('#srvSel', 'teste');
    await h.esperaTexto(pagina, 'srvTx', 'no ar');
    assert.equal(await h.armazenado(pagina, 'torvanel_servidor'), 'teste');
    assert.equal(await pagina.$eval('#jogar', (b) => b.disabled), false);
    assert.equal(await h.texto(pagina, 'jogarMsg'), '');
    await fechar();
  });
});

describe('failures at start', () => {
  for (const [nome, config] of [['unreachable', 'falha'], ['not JSON', '{"app": "1.0", servidores']]) {
    test(`launcher-config.json ${nome}: empty selector, "em breve", JOGAR closed, app "?"`, async () => {
      const { pagina, fechar } = await h.abrir(amb, { config, ponte: { comandos: { jogo_estado: { ok: 3 } } } });
      await h.esperaTexto(pagina, 'srvTx', 'em breve');
      assert.equal(await pagina.$$eval('#srvSel option', (l) => l.length), 0);
      assert.equal(await pagina.$eval('#jogar', (b) => b.disabled), true);
      assert.equal(await h.texto(pagina, 'jogarMsg'), 'Esse servidor ainda não está no ar.');
      await h.esperaTexto(pagina, 'versao', 'Jogo v3 · app ?');
      await fechar();
    });
  }

  test('a configuration without servidores keeps the empty list and takes its app', async () => {
    const { pagina, fechar } = await h.abrir(amb, { config: { app: '2.0.0' } });
    await h.esperaTexto(pagina, 'versao', 'Jogo ainda não baixado · app 2.0.0');
    await h.esperaTexto(pagina, 'srvTx', 'em breve');
    await fechar();
  });

  const versoes = [
    ['a rejection', { erro: 'o jogo ainda não está instalado' }, 'Jogo ainda não baixado · app 9.9.9'],
    ['null', { ok: null }, 'Jogo ainda não baixado · app 9.9.9'],
    ['version 0', { ok: 0 }, 'Jogo ainda não baixado · app 9.9.9'],
    ['version 12', { ok: 12 }, 'Jogo v12 · app 9.9.9'],
  ];
  for (const [nome, regra, esperado] of versoes) {
    test(`jogo_estado gives ${nome}`, async () => {
      const { pagina, fechar } = await h.abrir(amb, { ponte: { comandos: { jogo_estado: regra } } });
      await h.esperaTexto(pagina, 'versao', esperado);
      assert.deepEqual(await h.chamadas(pagina, 'invoke', 'jogo_estado'), [['invoke', 'jogo_estado', {}]]);
      await fechar();
    });
  }
});

test('without the bridge: news, status, account and settings work; no version, no self-update, JOGAR does nothing', async () => {
  amb.jogo.estado.contas.tok1 = { displayName: 'Lia' };
  const { pagina, erros, fechar } = await h.abrir(amb, { ponte: null, local: { morvil_tok: 'tok1' } });
  await h.esperaTexto(pagina, 'versao', 'Jogo ainda não baixado · app 9.9.9');
  await h.esperaTexto(pagina, 'attTx', 'Atualização automática só no app instalado.');
  await h.esperaTexto(pagina, 'srvTx', 'no ar');
  await h.esperaTexto(pagina, 'contaNome', 'Lia');
  await pagina.waitForFunction(() => document.querySelectorAll('#lista .nov').length === 12);

  await pagina.click('#jogar');
  await pagina.waitForTimeout(300);
  assert.equal(await h.texto(pagina, 'jogar'), 'JOGAR');
  assert.equal(await h.texto(pagina, 'jogarMsg'), '');
  assert.equal(await pagina.$eval('#jogar', (b) => b.disabled), false);
  assert.equal(await h.armazenado(pagina, 'torvanel_servidor'), null);

  await pagina.click('#btCfg');
  await pagina.selectOption('#cfGfx', 'leve');
  await pagina.click('#cfOk');
  assert.equal(await h.armazenado(pagina, 'morvil_gfx'), 'leve');
  assert.equal(await pagina.$eval('#cfg', (e) => e.hidden), true);
  assert.deepEqual(erros, []);
  await fechar();
});
