'use strict';
// Serves a folder over HTTP on 127.0.0.1 (an ephemeral port), as the shell's asset protocol does:
// the exact path, the content type of the file's kind, nothing else.
//
// A test that needs other asset files opens a scene: `cena(substitutos)` returns a prefix
// "/c/<n>" under which the folder is served again, except that the names in `substitutos` are
// answered with the given text, or with a dropped connection for the value null.
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');

const TIPOS = { '.html': 'text/html; charset=utf-8', '.json': 'application/json', '.png': 'image/png' };

async function servidorEstatico(pasta) {
  const raiz = path.resolve(pasta);
  const cenas = new Map();
  const srv = http.createServer((req, res) => {
    let caminho = decodeURIComponent(req.url.split('?')[0]);
    const m = /^\/c\/(\d+)(\/.*)$/.exec(caminho);
    if (m && cenas.has(m[1])) {
      caminho = m[2];
      const subst = cenas.get(m[1]);
      const nome = caminho.slice(1);
      if (Object.hasOwn(subst, nome)) {
        if (subst[nome] === null) {
          req.socket.destroy();
          return;
        }
        res.writeHead(200, { 'Content-Type': TIPOS[path.extname(nome)] || 'text/plain', 'Cache-Control': 'no-store' });
        res.end(subst[nome]);
        return;
      }
    }
    const arquivo = path.resolve(raiz, '.' + caminho);
    if (!arquivo.startsWith(raiz + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(arquivo, (erro, dados) => {
      if (erro) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('não achei');
        return;
      }
      res.writeHead(200, {
        'Content-Type': TIPOS[path.extname(arquivo)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      res.end(dados);
    });
  });
  await new Promise((ok) => srv.listen(0, '127.0.0.1', ok));
  let proxima = 1;
  return {
    base: 'http://127.0.0.1:' + srv.address().port,
    cena(substitutos) {
      const n = String(proxima++);
      cenas.set(n, substitutos);
      return '/c/' + n;
    },
    async parar() {
      srv.closeAllConnections();
      await new Promise((ok) => srv.close(ok));
    },
  };
}

module.exports = { servidorEstatico };
