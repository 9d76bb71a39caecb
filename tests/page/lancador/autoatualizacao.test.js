'use strict';
// The launcher's own update line: the check results, the download texts (rounded percentages,
// whole megabytes), installation and relaunch, and the failure text with its 80-character cut.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./lib/harness');

let amb;
before(async () => { amb = await h.iniciar(); });
after(async () => { await amb.parar(); });

const botoes = (pagina) => pagina.evaluate(() => [
  document.getElementById('attBt').hidden, document.getElementById('attBt').disabled, document.getElementById('jogar').disabled]);
const evento = (pagina, ev) => pagina.evaluate((e) => window.__ponte.aoEvento(e), ev);

test('the results of the check', async () => {
  const casos = [
    ['no updater', {}, 'Atualização automática só no app instalado.'],
    ['no newer version', { updater: { check: { ok: null } } }, 'Você está na versão mais nova.'],
    ['a failed check', { updater: { check: { erro: new Error('rede') } } }, 'Não deu para procurar atualização agora.'],
    ['a newer version', { updater: { check: { ok: { version: '0.141.0' } } } }, 'Versão nova: 0.141.0.'],
  ];
  for (const [nome, ponte, esperado] of casos) {
    const { pagina, fechar } = await h.abrir(amb, { ponte });
    await h.esperaTexto(pagina, 'attTx', esperado);
    const nova = esperado.startsWith('Versão nova');
    assert.equal(await pagina.$eval('#attBt', (b) => b.hidden), !nova, nome);
    if (nova) assert.equal(await h.texto(pagina, 'attBt'), 'Atualizar agora');
    assert.ok((await h.chamadas(pagina, 'check')).length <= 1, nome + ': one check only');
    await fechar();
  }
});

async function comNovaVersao(extra = {}) {
  const aberta = await h.abrir(amb, { ponte: { updater: { check: { ok: { version: '0.141.0' } } }, ...extra } });
  await h.esperaTexto(aberta.pagina, 'srvTx', 'no ar');
  await h.esperaTexto(aberta.pagina, 'attTx', 'Versão nova: 0.141.0.');
  await aberta.pagina.click('#attBt');
  await h.esperaChamada(aberta.pagina, 'downloadAndInstall');
  return aberta;
}

test('with a content length: percentages rounded to the nearest, then install and relaunch', async () => {
  const { pagina, fechar } = await comNovaVersao();
  assert.deepEqual(await botoes(pagina), [false, true, true]);
  await evento(pagina, { event: 'Started', data: { contentLength: 1000 } });
  const passos = [[125, 'Baixando… 13%'], [4, 'Baixando… 13%'], [1, 'Baixando… 13%'], [370, 'Baixando… 50%'], [494, 'Baixando… 99%'], [5, 'Baixando… 100%']];
  for (const [pedaco, esperado] of passos) {
    await evento(pagina, { event: 'Progress', data: { chunkLength: pedaco } });
    assert.equal(await h.texto(pagina, 'attTx'), esperado, String(pedaco));
  }
  await evento(pagina, { event: 'Finished' });
  assert.equal(await h.texto(pagina, 'attTx'), 'Instalando…');
  await pagina.evaluate(() => window.__ponte.pendentes.downloadAndInstall.resolve());
  await h.esperaTexto(pagina, 'attTx', 'Pronto! Reiniciando…');
  await h.esperaChamada(pagina, 'relaunch');
  await fechar();
});

test('without a content length: whole megabytes, rounded to the nearest', async () => {
  const { pagina, fechar } = await comNovaVersao({ semRelaunch: true });
  await evento(pagina, { event: 'Started', data: {} });
  const MB = 1048576;
  const passos = [[MB * 0.4, 'Baixando… 0 MB'], [MB * 0.1, 'Baixando… 1 MB'], [MB * 1.4, 'Baixando… 2 MB'], [MB * 0.6, 'Baixando… 3 MB']];
  for (const [pedaco, esperado] of passos) {
    await evento(pagina, { event: 'Progress', data: { chunkLength: pedaco } });
    assert.equal(await h.texto(pagina, 'attTx'), esperado);
  }
  await evento(pagina, { event: 'Progress', data: {} });
  assert.equal(await h.texto(pagina, 'attTx'), 'Baixando… 3 MB');
  await pagina.evaluate(() => window.__ponte.pendentes.downloadAndInstall.resolve());
  // without the relaunch operation the page stays on the text with both buttons disabled
  await h.esperaTexto(pagina, 'attTx', 'Pronto! Reiniciando…');
  assert.deepEqual(await botoes(pagina), [false, true, true]);
  await fechar();
});

test('a failed install: the first 80 characters of the cause, both buttons enabled again', async () => {
  const longa = 'assinatura inválida: ' + 'x'.repeat(100);
  const casos = [
    ['an Error', 'new Error(' + JSON.stringify(longa) + ')', longa.slice(0, 80)],
    ['a plain text', JSON.stringify('falha no download 💥 ' + 'é'.repeat(90)), ('falha no download 💥 ' + 'é'.repeat(90)).slice(0, 81)],
    ['a short text', JSON.stringify('disco cheio'), 'disco cheio'],
  ];
  for (const [nome, erro, corte] of casos) {
    const { pagina, fechar } = await comNovaVersao();
    await evento(pagina, { event: 'Started', data: { contentLength: 10 } });
    await pagina.evaluate((e) => window.__ponte.pendentes.downloadAndInstall.reject(eval(e)), erro);
    await h.esperaTexto(pagina, 'attTx', 'A atualização falhou (' + corte + '). Tente de novo mais tarde.');
    assert.deepEqual(await botoes(pagina), [false, false, false], nome);
    assert.deepEqual(await h.chamadas(pagina, 'relaunch'), []);
    await fechar();
  }
});
