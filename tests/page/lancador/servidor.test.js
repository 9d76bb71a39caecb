'use strict';
// The game server as the page sees it: the health check with its 4 s limit, the account line,
// and "Sair".
const { describe, test, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./lib/harness');

let amb;
before(async () => { amb = await h.iniciar(); });
after(async () => { await amb.parar(); });
beforeEach(() => amb.jogo.reiniciar());

const FORA = 'O servidor não respondeu. Você pode tentar mesmo assim (o jogo avisa se não conseguir entrar).';

describe('health check', () => {
  const casos = [
    ['ok true', 'ok', {}, 'ok', 'no ar', ''],
    ['ok false', 'falso', {}, 'mal', 'fora do ar', FORA],
    ['no ok field', 'semok', {}, 'mal', 'fora do ar', FORA],
    ['status 500 with ok true', 'erro500', {}, 'mal', 'fora do ar', FORA],
    ['a body that is not JSON', 'naojson', {}, 'mal', 'fora do ar', FORA],
    ['nobody listening', 'ok', { local: { torvanel_servidor: 'morto' } }, 'mal', 'fora do ar', FORA],
  ];
  for (const [nome, modo, opcoes, classe, tx, msg] of casos) {
    test(nome, async () => {
      amb.jogo.estado.modo.health = modo;
      const { pagina, fechar } = await h.abrir(amb, opcoes);
      await h.esperaTexto(pagina, 'srvTx', tx);
      assert.equal(await pagina.$eval('#srvBol', (e) => e.className), 'bol ' + classe);
      assert.equal(await h.texto(pagina, 'jogarMsg'), msg);
      assert.equal(await pagina.$eval('#jogar', (b) => [b.disabled, b.textContent].join()), 'false,JOGAR');
      await fechar();
    });
  }

  test('an answer slower than 4,000 ms is "fora do ar"; "conferindo…" with a plain dot meanwhile', async () => {
    amb.jogo.estado.modo.health = 'lento';
    const { pagina, fechar } = await h.abrir(amb);
    await pagina.waitForFunction(() => document.querySelectorAll('#srvSel option').length > 0);
    assert.equal(await h.texto(pagina, 'srvTx'), 'conferindo…');
    assert.equal(await pagina.$eval('#srvBol', (e) => e.className), 'bol');
    await h.esperaTexto(pagina, 'srvTx', 'fora do ar', 9000);
    assert.equal(await h.texto(pagina, 'jogarMsg'), FORA);
    const [p] = amb.jogo.pedidos('/health');
    assert.equal(p.cookie, null);
    await fechar();
  });
});

describe('account line and "Sair"', () => {
  const INICIAL = 'Você entra ao apertar JOGAR';
  const contas = [
    ['displayName', { displayName: 'Aurélia', email: 'a@x.br' }, 'ok', 'Aurélia', true],
    ['email when no displayName', { displayName: '', email: 'bento@x.br' }, 'ok', 'bento@x.br', true],
    ['"Conectado" when neither', {}, 'ok', 'Conectado', true],
    ['status 500', { displayName: 'X' }, 'erro500', INICIAL, false],
    ['no account in the body', { displayName: 'X' }, 'semconta', INICIAL, false],
    ['a body that is not JSON', { displayName: 'X' }, 'naojson', INICIAL, false],
  ];
  for (const [nome, conta, modo, linha, sair] of contas) {
    test(nome, async () => {
      amb.jogo.estado.contas['tk-' + modo] = conta;
      amb.jogo.estado.modo.sessao = modo;
      const { pagina, fechar } = await h.abrir(amb, { local: { morvil_tok: 'tk-' + modo } });
      await h.esperaTexto(pagina, 'srvTx', 'no ar');
      await pagina.waitForFunction(() => true);
      if (sair) await pagina.waitForSelector('#contaSair:not([hidden])');
      else await pagina.waitForTimeout(300);
      assert.equal(await h.texto(pagina, 'contaNome'), linha);
      assert.equal(await pagina.$eval('#contaSair', (b) => b.hidden), !sair);
      const [pre, sessao] = [amb.jogo.pedidos('/auth/session', 'OPTIONS'), amb.jogo.pedidos('/auth/session', 'GET')];
      assert.equal(sessao.length, 1);
      assert.equal(sessao[0].auth, 'Bearer tk-' + modo);
      assert.equal(sessao[0].cookie, null);
      assert.equal(pre.length, 1, 'preflight for the Authorization header');
      assert.match(pre[0].pedeCabecalhos, /authorization/i);
      await fechar();
    });
  }

  test('no token: no session request', async () => {
    const { pagina, fechar } = await h.abrir(amb);
    await h.esperaTexto(pagina, 'srvTx', 'no ar');
    await pagina.waitForTimeout(200);
    assert.equal(amb.jogo.pedidos('/auth/session').length, 0);
    assert.equal(await h.texto(pagina, 'contaNome'), INICIAL);
    await fechar();
  });

  test('"Sair" sends the logout with the token, removes both copies and resets the line', async () => {
    amb.jogo.estado.contas.tkA = { displayName: 'Aurélia' };
    const { pagina, fechar } = await h.abrir(amb, { local: { morvil_tok: 'tkA' }, sessao: { morvil_tok: 'tkA' } });
    await pagina.waitForSelector('#contaSair:not([hidden])');
    await pagina.click('#contaSair');
    await h.esperaTexto(pagina, 'contaNome', INICIAL);
    const [logout] = amb.jogo.pedidos('/auth/logout', 'POST');
    assert.equal(logout.auth, 'Bearer tkA');
    assert.deepEqual(await pagina.evaluate(() => [localStorage.getItem('morvil_tok'), sessionStorage.getItem('morvil_tok')]), [null, null]);
    assert.equal(await pagina.$eval('#contaSair', (b) => b.hidden), true);
    await fechar();
  });

  test('a token only in session storage shows the account, but "Sair" sends no logout', async () => {
    amb.jogo.estado.contas.tkS = { email: 's@x.br' };
    const { pagina, fechar } = await h.abrir(amb, { sessao: { morvil_tok: 'tkS' } });
    await h.esperaTexto(pagina, 'contaNome', 's@x.br');
    await pagina.click('#contaSair');
    await h.esperaTexto(pagina, 'contaNome', INICIAL);
    assert.equal(amb.jogo.pedidos('/auth/logout').length, 0);
    assert.equal(await pagina.evaluate(() => sessionStorage.getItem('morvil_tok')), null);
    await fechar();
  });

  for (const modo of ['erro500', 'derruba']) {
    test(`a failed logout (${modo}) still removes the token`, async () => {
      amb.jogo.estado.contas.tkF = { displayName: 'F' };
      amb.jogo.estado.modo.logout = modo;
      const { pagina, fechar } = await h.abrir(amb, { local: { morvil_tok: 'tkF' } });
      await pagina.waitForSelector('#contaSair:not([hidden])');
      await pagina.click('#contaSair');
      await h.esperaTexto(pagina, 'contaNome', INICIAL);
      assert.equal(await h.armazenado(pagina, 'morvil_tok'), null);
      assert.ok(amb.jogo.pedidos('/auth/logout', 'POST').length >= 1);
      await fechar();
    });
  }
});
