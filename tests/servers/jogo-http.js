'use strict';
// Test game server for the launcher page: GET /health, GET /auth/session, POST /auth/logout,
// with CORS for any origin and a preflight that admits the Authorization header.
// Listens on 127.0.0.1 on an ephemeral port; `modo` changes its answers and `pedidos` records
// every request (preflights included).
const http = require('node:http');

function servidorJogo() {
  const estado = {
    pedidos: [],
    modo: {},
    contas: {},
  };
  const padrao = () => ({
    health: 'ok', // 'ok' | 'falso' | 'erro500' | 'naojson' | 'lento' | 'semok'
    lentoMs: 6000,
    sessao: 'ok', // 'ok' | 'erro500' | 'semconta' | 'naojson'
    logout: 'ok', // 'ok' | 'erro500' | 'derruba'
  });
  estado.modo = padrao();

  const cors = {
    'Access-Control-Allow-Origin': '*',
    'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
    'Access-Control-Allow-Headers': 'Authorization',
    'Access-Control-Max-Age': '0',
  };
  const json = (res, status, corpo) => {
    res.writeHead(status, { ...cors, 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
    res.end(typeof corpo === 'string' ? corpo : JSON.stringify(corpo));
  };

  const srv = http.createServer((req, res) => {
    const caminho = req.url.split('?')[0];
    estado.pedidos.push({
      metodo: req.method,
      caminho,
      auth: req.headers.authorization || null,
      pedeCabecalhos: req.headers['access-control-request-headers'] || null,
      cookie: req.headers.cookie || null,
    });
    if (req.method === 'OPTIONS') {
      res.writeHead(204, cors);
      res.end();
      return;
    }
    const m = estado.modo;
    if (req.method === 'GET' && caminho === '/health') {
      switch (m.health) {
        case 'ok': return json(res, 200, { ok: true, versao: 140 });
        case 'falso': return json(res, 200, { ok: false });
        case 'semok': return json(res, 200, { status: 'up' });
        case 'erro500': return json(res, 500, { ok: true });
        case 'naojson': return json(res, 200, '<html>ok</html>');
        case 'lento': {
          const t = setTimeout(() => json(res, 200, { ok: true }), m.lentoMs);
          res.on('close', () => clearTimeout(t));
          return undefined;
        }
        default: return json(res, 404, {});
      }
    }
    if (req.method === 'GET' && caminho === '/auth/session') {
      const tok = (req.headers.authorization || '').replace(/^Bearer /, '');
      const conta = estado.contas[tok];
      if (m.sessao === 'erro500') return json(res, 500, { account: conta || {} });
      if (m.sessao === 'naojson') return json(res, 200, 'nada');
      if (!conta) return json(res, 401, { error: 'sem sessão' });
      if (m.sessao === 'semconta') return json(res, 200, { user: conta });
      return json(res, 200, { account: conta });
    }
    if (req.method === 'POST' && caminho === '/auth/logout') {
      if (m.logout === 'derruba') { req.socket.destroy(); return undefined; }
      return json(res, m.logout === 'erro500' ? 500 : 200, { ok: m.logout === 'ok' });
    }
    return json(res, 404, { error: 'não achei' });
  });

  return {
    estado,
    reiniciar() {
      estado.pedidos.length = 0;
      estado.modo = padrao();
      estado.contas = {};
    },
    pedidos(caminho, metodo) {
      return estado.pedidos.filter((p) => p.caminho === caminho && (!metodo || p.metodo === metodo));
    },
    async iniciar() {
      await new Promise((ok) => srv.listen(0, '127.0.0.1', ok));
      this.base = 'http://127.0.0.1:' + srv.address().port;
      return this;
    },
    async parar() {
      srv.closeAllConnections();
      await new Promise((ok) => srv.close(ok));
    },
  };
}

module.exports = { servidorJogo };
