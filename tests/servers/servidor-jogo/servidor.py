#!/usr/bin/env python3
"""A small game server for the launcher page: GET /health, GET /auth/session and
POST /auth/logout with a bearer token, open to cross-origin calls from the launcher's and the
game's local pages (the two account requests carry Authorization, so they are preflighted).

  servidor.py [--porta 3000] [--conta TOKEN=NOME]...

Listens on 127.0.0.1 and, when the machine has it, ::1 (so that "localhost" works either way).
Prints "pronto <porta>" on standard output once it accepts connections; with --porta 0 the
port is chosen by the system. Stops on SIGTERM or SIGINT.
"""

import argparse
import json
import signal
import socket
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

contas = {}  # bearer token -> display name
trava = threading.Lock()


class Atendente(BaseHTTPRequestHandler):
    server_version = "servidor-jogo/1"
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        sys.stderr.write("servidor-jogo: %s %s\n" % (self.address_string(), fmt % args))

    def cabecalhos_cors(self):
        origem = self.headers.get("Origin")
        self.send_header("Access-Control-Allow-Origin", origem if origem else "*")
        self.send_header("Vary", "Origin")

    def responder(self, status, corpo=None):
        dados = b"" if corpo is None else json.dumps(corpo).encode("utf-8")
        self.send_response(status)
        self.cabecalhos_cors()
        self.send_header("Cache-Control", "no-store")
        if corpo is not None:
            self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(dados)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(dados)

    def token(self):
        valor = self.headers.get("Authorization", "")
        return valor[7:] if valor.startswith("Bearer ") else None

    def do_OPTIONS(self):
        self.send_response(204)
        self.cabecalhos_cors()
        self.send_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS")
        self.send_header("Access-Control-Allow-Headers", "Authorization, Content-Type")
        self.send_header("Access-Control-Max-Age", "600")
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        caminho = self.path.split("?", 1)[0]
        if caminho == "/health":
            self.responder(200, {"ok": True})
        elif caminho == "/auth/session":
            with trava:
                nome = contas.get(self.token())
            if nome is None:
                self.responder(401, {"error": "sessão inválida"})
            else:
                self.responder(200, {"account": {"displayName": nome, "email": nome.lower().replace(" ", ".") + "@morvil.test"}})
        else:
            self.responder(404, {"error": "não encontrado"})

    def do_POST(self):
        tamanho = int(self.headers.get("Content-Length") or 0)
        if tamanho:
            self.rfile.read(tamanho)
        if self.path.split("?", 1)[0] == "/auth/logout":
            with trava:
                existia = contas.pop(self.token(), None) is not None
            self.responder(200 if existia else 401, {"ok": existia})
        else:
            self.responder(404, {"error": "não encontrado"})


class Servidor6(ThreadingHTTPServer):
    address_family = socket.AF_INET6


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--porta", type=int, default=3000)
    p.add_argument("--conta", action="append", default=[], metavar="TOKEN=NOME")
    a = p.parse_args()
    for c in a.conta or ["tok-teste=Jogador de Teste"]:
        token, _, nome = c.partition("=")
        contas[token] = nome or token

    ThreadingHTTPServer.daemon_threads = True
    ThreadingHTTPServer.allow_reuse_address = True
    servidores = [ThreadingHTTPServer(("127.0.0.1", a.porta), Atendente)]
    porta = servidores[0].server_address[1]
    try:
        servidores.append(Servidor6(("::1", porta), Atendente))
    except OSError:
        pass  # no IPv6 loopback here: 127.0.0.1 alone
    for s in servidores:
        threading.Thread(target=s.serve_forever, daemon=True).start()

    parar = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: parar.set())
    signal.signal(signal.SIGINT, lambda *_: parar.set())
    print("pronto %d" % porta, flush=True)
    parar.wait()
    for s in servidores:
        s.shutdown()


if __name__ == "__main__":
    main()
