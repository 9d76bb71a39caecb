'use strict';
// Settings and window: cfgLer's defaults and bad stored values, "Pronto", Escape, telaAplica,
// "Fechar", the credits dialog, and storage that fails.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./lib/harness');

let amb;
before(async () => { amb = await h.iniciar(); });
after(async () => { await amb.parar(); });

const controles = (pagina) => pagina.evaluate(() => ({
  tela: document.getElementById('cfTela').value,
  tam: document.getElementById('cfTam').value,
  gfx: document.getElementById('cfGfx').value,
  mus: document.getElementById('cfMus').value,
  efe: document.getElementById('cfEfe').value,
  som: document.getElementById('cfSom').checked,
}));
const janelaOps = async (pagina) => (await h.registro(pagina)).filter((c) => c[0] !== 'invoke' && c[0] !== 'check');

describe('settings dialog', () => {
  const leituras = [
    ['nothing stored: the defaults', {},
      { tela: 'janela', tam: '1280x720', gfx: 'medio', mus: '45', efe: '70', som: true }],
    ['stored values', { torvanel_tela: 'cheia', torvanel_tam: '1920x1080', morvil_gfx: 'alto', morvil_snd: '{"on":false,"vs":0.125,"vm":1}' },
      { tela: 'cheia', tam: '1920x1080', gfx: 'alto', mus: '100', efe: '13', som: false }],
    ['values outside the options leave no selection', { torvanel_tela: 'meia', torvanel_tam: '800x600', morvil_gfx: 'ultra' },
      { tela: '', tam: '', gfx: '', mus: '45', efe: '70', som: true }],
    ['empty texts count as missing', { torvanel_tela: '', torvanel_tam: '', morvil_gfx: '' },
      { tela: 'janela', tam: '1280x720', gfx: 'medio', mus: '45', efe: '70', som: true }],
    ['sound that does not parse keeps the defaults', { morvil_snd: '{on:false' },
      { tela: 'janela', tam: '1280x720', gfx: 'medio', mus: '45', efe: '70', som: true }],
    ['sound keys replace the defaults one by one; non-numbers count as 0', { morvil_snd: '{"on":0,"vm":"0.9"}' },
      { tela: 'janela', tam: '1280x720', gfx: 'medio', mus: '0', efe: '70', som: true }],
    ['sound that parses to a non-object keeps the defaults', { morvil_snd: '7' },
      { tela: 'janela', tam: '1280x720', gfx: 'medio', mus: '45', efe: '70', som: true }],
  ];
  for (const [nome, local, esperado] of leituras) {
    test(nome, async () => {
      const { pagina, fechar } = await h.abrir(amb, { local });
      assert.equal(await pagina.$eval('#cfg', (e) => e.hidden), true);
      await pagina.click('#btCfg');
      assert.equal(await pagina.isVisible('#cfg'), true);
      assert.deepEqual(await controles(pagina), esperado);
      await fechar();
    });
  }

  test('"Pronto" stores every setting, hides the dialog and applies the window settings', async () => {
    const { pagina, fechar } = await h.abrir(amb);
    await h.esperaChamada(pagina, 'center');
    await pagina.click('#btCfg');
    await pagina.selectOption('#cfTam', '1600x900');
    await pagina.selectOption('#cfGfx', 'leve');
    await pagina.$eval('#cfMus', (e) => { e.value = '33'; });
    await pagina.$eval('#cfEfe', (e) => { e.value = '100'; });
    await pagina.uncheck('#cfSom');
    await pagina.click('#cfOk');
    await h.esperaChamada(pagina, 'center', undefined, 2);
    assert.deepEqual(await pagina.evaluate(() => Object.fromEntries(Object.entries(localStorage))), {
      torvanel_tela: 'janela', torvanel_tam: '1600x900', morvil_gfx: 'leve', morvil_gfx_user: '1',
      morvil_snd: '{"on":false,"vs":1,"vm":0.33}',
    });
    assert.equal(await pagina.$eval('#cfg', (e) => e.hidden), true);
    assert.deepEqual((await janelaOps(pagina)).slice(3), [['setFullscreen', false], ['setSize', 1600, 900, 'Logical'], ['center']]);

    // a control left without a selection stores an empty text, read back as the default
    await pagina.evaluate(() => localStorage.setItem('torvanel_tam', '640x480'));
    await pagina.click('#btCfg');
    await pagina.click('#cfOk');
    await h.esperaChamada(pagina, 'center', undefined, 3);
    assert.equal(await h.armazenado(pagina, 'torvanel_tam'), '');
    assert.deepEqual((await janelaOps(pagina)).slice(-2), [['setSize', 1280, 720, 'Logical'], ['center']]);
    await fechar();
  });

  test('Escape hides both dialogs without storing; the next opening reads storage again', async () => {
    const { pagina, fechar } = await h.abrir(amb);
    await pagina.click('#btCfg');
    await pagina.selectOption('#cfGfx', 'alto');
    await pagina.keyboard.press('Escape');
    assert.equal(await pagina.$eval('#cfg', (e) => e.hidden), true);
    assert.equal(await h.armazenado(pagina, 'morvil_gfx'), null);
    await pagina.click('#btCfg');
    assert.equal((await controles(pagina)).gfx, 'medio');
    await pagina.keyboard.press('Escape');

    await pagina.click('#btCred');
    assert.equal(await pagina.isVisible('#cred'), true);
    await pagina.keyboard.press('Escape');
    assert.equal(await pagina.$eval('#cred', (e) => e.hidden), true);
    await pagina.click('#btCred');
    await pagina.click('#credOk');
    assert.equal(await pagina.$eval('#cred', (e) => e.hidden), true);
    await fechar();
  });
});

describe('window settings at start', () => {
  const casos = [
    ['nothing stored: windowed 1280 x 720, centred', {}, {},
      [['setFullscreen', false], ['setSize', 1280, 720, 'Logical'], ['center']]],
    ['full screen: no size', { torvanel_tela: 'cheia', torvanel_tam: '1600x900' }, {}, [['setFullscreen', true]]],
    ['a zero width sets no size and does not centre', { torvanel_tam: '0x720' }, {}, [['setFullscreen', false]]],
    ['a size that is not a number', { torvanel_tam: 'grandexalto' }, {}, [['setFullscreen', false]]],
    ['no logical-size value in the bridge', {}, { semTamanho: true }, [['setFullscreen', false]]],
    ['failing operations are ignored', {}, { falhas: ['setFullscreen', 'setSize'] },
      [['setFullscreen', false], ['setSize', 1280, 720, 'Logical']]],
    ['no window handle', {}, { janela: 'nenhuma' }, []],
    ['a handle that throws', {}, { janela: 'lanca' }, []],
  ];
  for (const [nome, local, ponte, esperado] of casos) {
    test(nome, async () => {
      const { pagina, erros, fechar } = await h.abrir(amb, { local, ponte });
      await h.esperaTexto(pagina, 'srvTx', 'no ar');
      await pagina.waitForTimeout(150);
      assert.deepEqual(await janelaOps(pagina), esperado);
      assert.deepEqual(erros, []);
      await fechar();
    });
  }
});

describe('"Fechar"', () => {
  const casos = [
    ['closes the window through the bridge', {}, [['close']], 0],
    ['falls back to the page\'s own close when closing fails', { falhas: ['close'] }, [['close']], 1],
    ['falls back when there is no handle', { janela: 'nenhuma' }, [], 1],
  ];
  for (const [nome, ponte, ops, proprio] of casos) {
    test(nome, async () => {
      const { pagina, fechar } = await h.abrir(amb, { ponte: { ...ponte, semTamanho: true } });
      await h.esperaTexto(pagina, 'srvTx', 'no ar');
      await pagina.click('#btSair');
      await pagina.waitForFunction(([n, c]) => window.__fechou === n
        && window.__ponte.log.filter((x) => x[0] === 'close').length === c, [proprio, ops.length]).catch(() => {});
      assert.deepEqual((await janelaOps(pagina)).filter((c) => c[0] === 'close'), ops);
      assert.equal(await pagina.evaluate(() => window.__fechou), proprio);
      await fechar();
    });
  }
});

test('storage that throws: the page works with the defaults and loses its writes', async () => {
  amb.jogo.reiniciar();
  const { pagina, erros, fechar } = await h.abrir(amb, { semArmazenamento: true });
  await h.esperaTexto(pagina, 'srvTx', 'no ar');
  await pagina.click('#btCfg');
  assert.deepEqual(await controles(pagina),
    { tela: 'janela', tam: '1280x720', gfx: 'medio', mus: '45', efe: '70', som: true });
  await pagina.click('#cfOk');
  assert.equal(await pagina.$eval('#cfg', (e) => e.hidden), true);
  await pagina.selectOption('#srvSel', 'morto');
  await h.esperaTexto(pagina, 'srvTx', 'fora do ar');
  assert.deepEqual(erros, []);
  await fechar();
});
