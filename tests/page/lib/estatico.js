'use strict';
// Serves a folder over HTTP on 127.0.0.1 (an ephemeral port), as the shell's asset protocol does:
// the exact path, the content type of the file's kind, nothing else.
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');

const TIPOS = { '.html': 'text/html; charset=utf-8', '.json': 'application/json', '.png': 'image/png' };

async function servidorEstatico(pasta) {
  const raiz = path.resolve(pasta);
  const srv = http.createServer((req, res) => {
    const caminho = decodeURIComponent(req.url.split('?')[0]);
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
  return {
    base: 'http://127.0.0.1:' + srv.address().port,
    async parar() {
      srv.closeAllConnections();
      await new Promise((ok) => srv.close(ok));
    },
  };
}

module.exports = { servidorEstatico };
