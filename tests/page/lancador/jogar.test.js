'use strict';
// "JOGAR": the states of the button, the progress line, both failure paths of the update, the
// opening of the game and its failure.
const { describe, test, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./lib/harness');

let amb;
before(async () => { amb = await h.iniciar(); });
after(async () => { await amb.parar(); });
beforeEach(() => amb.jogo.reiniciar());

const botao = (pagina) => pagina.$eval('#jogar', (b) => [b.textContent, b.disabled]);
const invocados = async (pagina) => (await h.chamadas(pagina, 'invoke')).map((c) => c[1]);
const settle = (pagina, nome, modo, valor) => pagina.evaluate(([n, m, v]) => window.__ponte.pendentes[n][m](v), [nome, modo, valor]);

// Opens the page with jogo_atualizar (and jogo_abrir) pending, waits for the check of the server.
async function pronta(opcoes = {}) {
  const aberta = await h.abrir(amb, {
    ...opcoes,
    ponte: { comandos: { jogo_estado: { ok: null }, jogo_atualizar: { pendente: true }, jogo_abrir: { pendente: true }, ...(opcoes.comandos || {}) }, ...(opcoes.ponte || {}) },
  });
  await h.esperaTexto(aberta.pagina, 'srvTx', 'no ar');
  return aberta;
}

test('the whole road: updating, progress, opening with the settings, navigation to the game', async () => {
  const { pagina, fechar } = await pronta({
    local: { torvanel_servidor: 'teste', morvil_gfx: 'alto', morvil_snd: '{"on":true,"vs":0.5,"vm":0.25}' },
    comandos: { jogo_estado: { ok: 4 } },
  });
  await h.esperaTexto(pagina, 'versao', 'Jogo v4 · app 9.9.9');
  await pagina.click('#jogar');
  assert.deepEqual(await botao(pagina), ['ATUALIZANDO…', true]);
  assert.equal(await h.texto(pagina, 'jogarMsg'), 'Procurando versão nova do jogo…');
  await h.esperaChamada(pagina, 'invoke', 'jogo_atualizar');
  assert.deepEqual(await h.chamadas(pagina, 'listen'), [['listen', 'jogo-progresso']]);

  const progresso = [
    [{ feito: 42, total: 100, arquivo: 3, arquivos: 120 }, 'Baixando o jogo… 42% (arquivo 3 de 120)'],
    [{ feito: 999, total: 1000, arquivo: 7, arquivos: 9 }, 'Baixando o jogo… 99% (arquivo 7 de 9)'],
    [{ feito: 1, total: 3, arquivo: 1, arquivos: 2 }, 'Baixando o jogo… 33% (arquivo 1 de 2)'],
    [{ feito: 0, total: 0, arquivo: 0, arquivos: 0 }, 'Baixando o jogo… 0% (arquivo 0 de 0)'],
    [{ feito: 5, arquivo: 1, arquivos: 1 }, 'Baixando o jogo… 0% (arquivo 1 de 1)'],
    [{ feito: 2500000000, total: 2500000000, arquivo: 120, arquivos: 120 }, 'Baixando o jogo… 100% (arquivo 120 de 120)'],
  ];
  for (const [payload, esperado] of progresso) {
    await pagina.evaluate((p) => window.__ponte.emitir('jogo-progresso', p), payload);
    assert.equal(await h.texto(pagina, 'jogarMsg'), esperado, JSON.stringify(payload));
  }

  await settle(pagina, 'jogo_atualizar', 'resolve', 5);
  await h.esperaChamada(pagina, 'invoke', 'jogo_abrir');
  assert.deepEqual(await botao(pagina), ['ABRINDO…', true]);
  assert.equal(await pagina.evaluate(() => window.__ponte.ouvintes('jogo-progresso')), 0);
  assert.deepEqual(await invocados(pagina), ['jogo_estado', 'jogo_atualizar', 'jogo_estado', 'jogo_abrir']);
  const [abrir] = await h.chamadas(pagina, 'invoke', 'jogo_abrir');
  assert.deepEqual(abrir[2], { api: amb.jogo.base, cfg: { gfx: 'alto', snd: { on: true, vs: 0.5, vm: 0.25 } } });
  assert.equal(await h.armazenado(pagina, 'torvanel_servidor'), 'teste');

  const destino = amb.estatico.base + '/jogo-aberto.html?api=x&token=abc';
  await Promise.all([pagina.waitForURL(destino), settle(pagina, 'jogo_abrir', 'resolve', destino)]);
  await fechar();
});

test('the click stores the server and sends the defaults for missing settings', async () => {
  const { pagina, fechar } = await pronta({ local: { morvil_snd: 'quebrado' } });
  await pagina.selectOption('#srvSel', 'morto');
  await h.esperaTexto(pagina, 'srvTx', 'fora do ar');
  await pagina.evaluate(() => localStorage.removeItem('torvanel_servidor'));
  await pagina.click('#jogar');
  await h.esperaChamada(pagina, 'invoke', 'jogo_atualizar');
  assert.equal(await h.armazenado(pagina, 'torvanel_servidor'), 'morto');
  await settle(pagina, 'jogo_atualizar', 'resolve', 1);
  await h.esperaChamada(pagina, 'invoke', 'jogo_abrir');
  const [abrir] = await h.chamadas(pagina, 'invoke', 'jogo_abrir');
  assert.deepEqual(abrir[2], { api: 'http://127.0.0.1:9', cfg: { gfx: 'medio', snd: null } });
  await fechar();
});

describe('a failed update', () => {
  for (const [nome, versao] of [['nothing installed', null], ['version 0 installed', 0]]) {
    test(`with ${nome}: the error, JOGAR ready again, nothing opened`, async () => {
      const { pagina, fechar } = await pronta({ comandos: { jogo_estado: { ok: versao } } });
      await h.esperaChamada(pagina, 'invoke', 'jogo_estado');
      await pagina.click('#jogar');
      await h.esperaChamada(pagina, 'invoke', 'jogo_atualizar');
      await settle(pagina, 'jogo_atualizar', 'reject', 'sem conexão com o servidor do jogo (Couldn\'t connect to server)');
      await h.esperaTexto(pagina, 'jogarMsg', 'Não deu para baixar o jogo: sem conexão com o servidor do jogo (Couldn\'t connect to server)');
      assert.deepEqual(await botao(pagina), ['JOGAR', false]);
      assert.deepEqual(await h.chamadas(pagina, 'unlisten'), [['unlisten', 'jogo-progresso']]);
      await pagina.waitForTimeout(1700);
      assert.deepEqual(await invocados(pagina), ['jogo_estado', 'jogo_atualizar']);
      await fechar();
    });
  }

  test('with a version installed: the message for 1,500 ms, then the installed version opens', async () => {
    const { pagina, fechar } = await pronta({ comandos: { jogo_estado: { ok: 9 } } });
    await h.esperaTexto(pagina, 'versao', 'Jogo v9 · app 9.9.9');
    await pagina.click('#jogar');
    await h.esperaChamada(pagina, 'invoke', 'jogo_atualizar');
    await settle(pagina, 'jogo_atualizar', 'reject', 'já está atualizando');
    await h.esperaTexto(pagina, 'jogarMsg', 'Não deu para atualizar (já está atualizando). Abrindo a versão instalada.');
    const antes = Date.now();
    assert.deepEqual(await invocados(pagina), ['jogo_estado', 'jogo_atualizar']);
    assert.deepEqual(await botao(pagina), ['ATUALIZANDO…', true]);
    await h.esperaChamada(pagina, 'invoke', 'jogo_abrir');
    assert.ok(Date.now() - antes >= 1300, 'waited before opening');
    assert.deepEqual(await invocados(pagina), ['jogo_estado', 'jogo_atualizar', 'jogo_estado', 'jogo_abrir']);
    assert.deepEqual(await botao(pagina), ['ABRINDO…', true]);
    assert.equal(await pagina.evaluate(() => window.__ponte.ouvintes('jogo-progresso')), 0);

    await settle(pagina, 'jogo_abrir', 'reject', 'o jogo ainda não está instalado');
    await h.esperaTexto(pagina, 'jogarMsg', 'Não deu para abrir o jogo: o jogo ainda não está instalado');
    assert.deepEqual(await botao(pagina), ['JOGAR', false]);
    await fechar();
  });
});

test('a failed opening: the error and JOGAR ready', async () => {
  const { pagina, fechar } = await pronta({ comandos: { jogo_atualizar: { ok: 3 }, jogo_abrir: { erro: 'servidor não permitido' } } });
  await pagina.click('#jogar');
  await h.esperaTexto(pagina, 'jogarMsg', 'Não deu para abrir o jogo: servidor não permitido');
  assert.deepEqual(await botao(pagina), ['JOGAR', false]);
  assert.equal(await h.texto(pagina, 'versao'), 'Jogo ainda não baixado · app 9.9.9');
  await fechar();
});

test('a refused subscription: the update runs without progress text', async () => {
  const { pagina, erros, fechar } = await pronta({ ponte: { listen: 'erro' } });
  await pagina.click('#jogar');
  await h.esperaChamada(pagina, 'invoke', 'jogo_atualizar');
  await pagina.evaluate(() => window.__ponte.emitir('jogo-progresso', { feito: 1, total: 2, arquivo: 1, arquivos: 1 }));
  assert.equal(await h.texto(pagina, 'jogarMsg'), 'Procurando versão nova do jogo…');
  await settle(pagina, 'jogo_atualizar', 'resolve', 1);
  await h.esperaChamada(pagina, 'invoke', 'jogo_abrir');
  assert.deepEqual(await h.chamadas(pagina, 'unlisten'), []);
  assert.deepEqual(erros, []);
  await fechar();
});

test('a closed server: JOGAR disabled and a forced click does nothing', async () => {
  const { pagina, fechar } = await h.abrir(amb, { local: { torvanel_servidor: 'breve' } });
  await h.esperaTexto(pagina, 'srvTx', 'em breve');
  assert.deepEqual(await botao(pagina), ['JOGAR', true]);
  await pagina.$eval('#jogar', (b) => { b.disabled = false; b.click(); });
  await pagina.waitForTimeout(200);
  assert.deepEqual(await invocados(pagina), ['jogo_estado']);
  assert.equal(await h.armazenado(pagina, 'torvanel_servidor'), 'breve');
  await fechar();
});
