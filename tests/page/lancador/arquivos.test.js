'use strict';
// The thirteen files of app/: pictures in the exact format and size, the two JSON files in the
// format the page reads.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { APP, RAIZ } = require('./lib/harness');

const FIGURAS = [
  ['abertura_fundo.png', 384, 216],
  ['icones/config.png', 65, 65],
  ['icones/creditos.png', 72, 72],
  ['icones/sair.png', 79, 79],
  ['icones/noticias.png', 66, 66],
  ['icones/conta.png', 66, 66],
  ['icones/servidor.png', 65, 65],
  ['icones/atualizar.png', 59, 59],
  ['icones/comunidade.png', 62, 62],
  ['icones/pasta.png', 66, 66],
];

// Reads a PNG's header and decodes its pixels (filter types 0-4) to count transparent ones.
function lerPng(arquivo) {
  const b = fs.readFileSync(arquivo);
  assert.deepEqual([...b.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], arquivo);
  let pos = 8;
  let ihdr = null;
  const idat = [];
  while (pos < b.length) {
    const n = b.readUInt32BE(pos);
    const tipo = b.toString('latin1', pos + 4, pos + 8);
    const dados = b.subarray(pos + 8, pos + 8 + n);
    const crc = zlib.crc32(b.subarray(pos + 4, pos + 8 + n));
    assert.equal(b.readUInt32BE(pos + 8 + n), crc, arquivo + ' CRC ' + tipo);
    if (tipo === 'IHDR') {
      ihdr = { w: dados.readUInt32BE(0), h: dados.readUInt32BE(4), prof: dados[8], cor: dados[9], entrelace: dados[12] };
    }
    if (tipo === 'IDAT') idat.push(dados);
    pos += 12 + n;
  }
  const cru = zlib.inflateSync(Buffer.concat(idat));
  const linha = ihdr.w * 4;
  assert.equal(cru.length, (linha + 1) * ihdr.h, arquivo + ' tamanho dos dados');
  const px = Buffer.alloc(linha * ihdr.h);
  for (let y = 0; y < ihdr.h; y++) {
    const f = cru[y * (linha + 1)];
    for (let x = 0; x < linha; x++) {
      const bruto = cru[y * (linha + 1) + 1 + x];
      const a = x >= 4 ? px[y * linha + x - 4] : 0;
      const c = y > 0 ? px[(y - 1) * linha + x] : 0;
      const d = x >= 4 && y > 0 ? px[(y - 1) * linha + x - 4] : 0;
      const pa = Math.abs(c - d); const pb = Math.abs(a - d); const pc = Math.abs(a + c - 2 * d);
      const paeth = pa <= pb && pa <= pc ? a : (pb <= pc ? c : d);
      px[y * linha + x] = (bruto + [0, a, c, (a + c) >> 1, paeth][f]) & 255;
    }
  }
  let transparentes = 0;
  for (let i = 3; i < px.length; i += 4) if (px[i] === 0) transparentes++;
  return { ...ihdr, transparentes };
}

test('every picture is an 8-bit RGBA PNG, not interlaced, at its size; icons have a transparent background', () => {
  for (const [nome, w, h] of FIGURAS) {
    const p = lerPng(path.join(APP, nome));
    assert.deepEqual([p.w, p.h, p.prof, p.cor, p.entrelace], [w, h, 8, 6, 0], nome);
    if (nome.startsWith('icones/')) {
      assert.ok(p.transparentes > w * h * 0.15, nome + ': fundo transparente');
      assert.ok(p.transparentes < w * h * 0.85, nome + ': desenho presente');
    } else {
      assert.equal(p.transparentes, 0, nome + ': fundo opaco');
    }
  }
});

test('app/ holds exactly the thirteen files', () => {
  const todos = [];
  const andar = (d, pre) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      if (e.isDirectory()) andar(path.join(d, e.name), pre + e.name + '/');
      else todos.push(pre + e.name);
    }
  };
  andar(APP, '');
  const esperado = ['launcher.html', 'launcher-config.json', 'discord_posts.json', ...FIGURAS.map((f) => f[0])];
  assert.deepEqual(todos.sort(), esperado.sort());
});

test('launcher-config.json: the version and the two servers, each allowed by the opening rule', () => {
  const cfg = JSON.parse(fs.readFileSync(path.join(APP, 'launcher-config.json'), 'utf8'));
  // The page's footer repeats the program's version: the project's, as the build compiles it in.
  const projeto = fs.readFileSync(path.join(RAIZ, 'CMakeLists.txt'), 'utf8');
  assert.equal(cfg.app, /^project\(torvanel VERSION ([0-9.]+)/m.exec(projeto)[1]);
  assert.deepEqual(cfg.servidores.map((s) => [s.id, s.nome]), [['oficial', 'Oficial'], ['local', 'Local (teste no PC)']]);
  assert.match(cfg.servidores[0].api, /^https:\/\/[a-z0-9.-]+(:\d+)?$/);
  assert.equal(cfg.servidores[1].api, 'http://localhost:3000');
});

test('discord_posts.json: 20 entries newest first, ids, titles and texts by the house rules', () => {
  const posts = JSON.parse(fs.readFileSync(path.join(APP, 'discord_posts.json'), 'utf8'));
  const ids = ['v140', 'v139'];
  for (let v = 132; v >= 118; v--) ids.push('v' + v);
  ids.push('v115-117', 'v112-114', 'v109-111');
  assert.deepEqual(posts.map((p) => p.id), ids);
  let comNegrito = 0;
  for (const p of posts) {
    assert.deepEqual(Object.keys(p).sort(), ['id', 'texto', 'titulo'], p.id);
    const faixa = /^v(\d+)-(\d+)$/.exec(p.id);
    const prefixo = faixa ? `Versões ${faixa[1]} a ${faixa[2]}: ` : `Versão ${p.id.slice(1)}: `;
    assert.ok(p.titulo.startsWith(prefixo) && p.titulo.length > prefixo.length, p.titulo);
    const n = Array.from(p.texto).length;
    assert.ok(n >= 321 && n <= 1898, `${p.id}: ${n} caracteres`);
    assert.doesNotMatch(p.texto, /<[a-z/!]/i, p.id + ': sem marcação');
    assert.doesNotMatch(p.texto, /\n{3,}|^\n|\n$/, p.id + ': parágrafos com uma linha vazia');
    const paragrafos = p.texto.split('\n\n');
    const comEmoji = paragrafos.filter((q) => /^\p{Extended_Pictographic}/u.test(q)).length;
    assert.ok(comEmoji * 2 > paragrafos.length, p.id + ': a maioria dos parágrafos abre com emoji');
    if (/\*\*[^*]+\*\*/.test(p.texto)) comNegrito++;
  }
  assert.equal(comNegrito, 2);
});

test('the application icons: PNGs at their sizes and an ICO with the six sizes at 32 bpp', () => {
  const icones = path.join(RAIZ, 'icons');
  for (const [nome, lado] of [['32x32.png', 32], ['128x128.png', 128], ['128x128@2x.png', 256]]) {
    const p = lerPng(path.join(icones, nome));
    assert.deepEqual([p.w, p.h, p.cor], [lado, lado, 6], nome);
  }
  const ico = fs.readFileSync(path.join(icones, 'icon.ico'));
  assert.deepEqual([ico.readUInt16LE(0), ico.readUInt16LE(2)], [0, 1]);
  const n = ico.readUInt16LE(4);
  const lados = [];
  for (let i = 0; i < n; i++) {
    const e = 6 + i * 16;
    lados.push(ico[e] || 256);
    assert.equal(ico.readUInt16LE(e + 6), 32, 'bpp');
    const tam = ico.readUInt32LE(e + 8);
    const pos = ico.readUInt32LE(e + 12);
    assert.ok(pos + tam <= ico.length);
    const png = ico.subarray(pos, pos + 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]));
    if (!png) {
      // BITMAPINFOHEADER: width, doubled height, 32 bits
      assert.deepEqual([ico.readInt32LE(pos + 4), ico.readInt32LE(pos + 8), ico.readUInt16LE(pos + 14)],
        [ico[e], ico[e] * 2, 32]);
    }
  }
  assert.deepEqual(lados, [16, 24, 32, 48, 64, 256]);
});
