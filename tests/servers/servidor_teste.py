#!/usr/bin/env python3
"""Programmable HTTP/1.1 test server for the download client and the update task.

Start:  python3 servidor_teste.py [--raiz DIR] [--tls CERT KEY]
It listens on 127.0.0.1 on an ephemeral port, prints "porta <n>" on a line of its own, and runs
until it is sent SIGTERM. Connections are kept alive (HTTP/1.1) and each is served on its own
thread. From C++ use tests/servers/servidor_teste.hpp, which starts and stops it.

Any path outside "/_/" is a file below --raiz (404 when missing). The cues, all GET:
  /_/status/<code>            that status, with the reason phrase "Frase Do Servidor" and body "x"
  /_/redirecionar/<n>         302 to /_/redirecionar/<n-1>; at 0, 200 "fim"
  /_/para?<target>            302 with Location: <target> (the query, percent-decoded)
  /_/para<code>?<target>      the same with status <code> (301, 303, 307, 308...)
  /_/vazio                    204, no body
  /_/parcial                  206 with Content-Range and the body "parte"
  /_/bytes/<n>                200 with n bytes (byte i is i % 251)
  /_/cortar/<k>/<path>        the file <path> below --raiz with its full Content-Length, but only
                              its first k bytes sent; then the connection is closed
  /_/sem-fim/<nome>/<path>    the file <path> below --raiz, except when <path> is <nome>: then a
                              200 whose body never ends (no length, sent until the client leaves)
  /_/cortado                  Content-Length 100, 10 bytes sent, connection closed
  /_/chunked                  chunked body "abc" + "defg" with a trailer
  /_/chunked-quebrado         chunked body whose framing breaks after the first chunk
  /_/sem-tamanho              body "ate o fim" without a length, ended by closing
  /_/nunca                    reads the request and never answers
  /_/parado                   sends the head and 5 of 100 bytes, then never sends more
  /_/lixo/<kind>              kind: texto ("OLA MUNDO"), codigo ("HTTP/1.1 2x0 OK"),
                              curto ("HTTP/1.1 20 OK"), vazio (closes at once),
                              semfim (a status line and headers without the blank line, then close)
  /_/eco                      200, body = the request head as received
  /_/gzip                     200, Content-Encoding: gzip, body = gzip of "comprimido"
  /_/utf8-invalido            200, body b"a\\xffb\\xc3"
  /_/conexao                  200, body "<connection number> <request number on it>"
  /_/alpn                     200, body = the ALPN protocol chosen on this connection ("" if none)
  /_/tuneis                   200, body = how many CONNECT tunnels this server has opened
A request in absolute form (what a client sends to a proxy) is answered 200 with the body
"proxy " + the target. CONNECT host:port opens a tunnel to that address (an HTTPS proxy).
"""

import argparse
import gzip
import http.server
import itertools
import os
import signal
import socket
import socketserver
import select
import ssl
import sys
import threading
import time
import urllib.parse

contador_conexoes = itertools.count(1)
tuneis = itertools.count(1)
tuneis_abertos = [0]


class Manipulador(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "servidor-teste"
    sys_version = ""

    def setup(self):
        if isinstance(self.request, ssl.SSLSocket):
            self.request.settimeout(10)
            self.request.do_handshake()
            self.request.settimeout(None)
        super().setup()
        self.numero_conexao = next(contador_conexoes)
        self.pedidos = 0

    def log_message(self, *args):
        pass

    # -- helpers --
    def responder(self, codigo, corpo=b"", cabecalhos=(), frase="Frase Do Servidor"):
        self.send_response(codigo, frase)
        for k, v in cabecalhos:
            self.send_header(k, v)
        if codigo != 204 and codigo != 304 and not any(k.lower() == "content-length" for k, _ in cabecalhos):
            self.send_header("Content-Length", str(len(corpo)))
        self.end_headers()
        if corpo and codigo != 204 and codigo != 304:
            self.wfile.write(corpo)

    def cru(self, dados, fechar=True):
        self.wfile.write(dados)
        self.wfile.flush()
        if fechar:
            self.close_connection = True

    def esperar_para_sempre(self):
        self.close_connection = True
        try:
            self.connection.settimeout(None)
            while self.connection.recv(4096):
                pass
        except OSError:
            pass

    def do_CONNECT(self):
        host, _, porta = self.path.rpartition(":")
        try:
            destino = socket.create_connection((host, int(porta)), timeout=10)
        except OSError:
            return self.responder(502, b"")
        tuneis_abertos[0] = next(tuneis)
        self.wfile.write(b"HTTP/1.1 200 Connection established\r\n\r\n")
        self.wfile.flush()
        self.close_connection = True
        destino.settimeout(None)
        pares = {self.connection: destino, destino: self.connection}
        try:
            while True:
                prontos, _, _ = select.select(list(pares), [], [])
                for lado in prontos:
                    dados = lado.recv(65536)
                    if not dados:
                        return
                    pares[lado].sendall(dados)
        except OSError:
            return
        finally:
            destino.close()

    # -- routes --
    def do_GET(self):
        self.pedidos += 1
        caminho = self.path
        if caminho.startswith("http://") or caminho.startswith("https://"):
            return self.responder(200, ("proxy " + caminho).encode())
        if not caminho.startswith("/_/"):
            return self.arquivo(caminho)
        rota, _, consulta = caminho[3:].partition("?")
        partes = rota.split("/")
        nome = partes[0]
        if nome == "status":
            return self.responder(int(partes[1]), b"x")
        if nome == "redirecionar":
            n = int(partes[1])
            if n == 0:
                return self.responder(200, b"fim")
            return self.responder(302, b"", [("Location", "/_/redirecionar/%d" % (n - 1))])
        if nome.startswith("para") and (nome == "para" or nome[4:].isdigit()):
            codigo = int(nome[4:] or "302")
            return self.responder(codigo, b"", [("Location", urllib.parse.unquote(consulta))])
        if nome == "vazio":
            return self.responder(204)
        if nome == "parcial":
            return self.responder(206, b"parte", [("Content-Range", "bytes 0-4/100")])
        if nome == "bytes":
            n = int(partes[1])
            return self.responder(200, bytes(i % 251 for i in range(n)))
        if nome == "cortar":
            k = int(partes[1])
            dados = self.ler_arquivo("/" + "/".join(partes[2:]))
            if dados is None:
                return self.responder(404, b"")
            self.send_response(200)
            self.send_header("Content-Length", str(len(dados)))
            self.end_headers()
            return self.cru(dados[:k])
        if nome == "sem-fim":
            if "/".join(partes[2:]) != partes[1]:
                return self.arquivo("/" + "/".join(partes[2:]))
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            bloco = b'{"caminho":"a","sha256":"0","tamanho":1},' * 1600
            try:
                while True:
                    self.wfile.write(bloco)
            except OSError:
                pass
            self.close_connection = True
            return
        if nome == "cortado":
            return self.cru(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789")
        if nome == "chunked":
            return self.cru(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-Fim\r\n\r\n"
                            b"3\r\nabc\r\n4\r\ndefg\r\n0\r\nX-Fim: sim\r\n\r\n", fechar=False)
        if nome == "chunked-quebrado":
            return self.cru(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                            b"3\r\nabc\r\nzz\r\nlixo\r\n")
        if nome == "sem-tamanho":
            return self.cru(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nate o fim")
        if nome == "nunca":
            return self.esperar_para_sempre()
        if nome == "parado":
            self.cru(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n01234", fechar=False)
            return self.esperar_para_sempre()
        if nome == "lixo":
            tipo = partes[1]
            if tipo == "texto":
                return self.cru(b"OLA MUNDO\r\n\r\n")
            if tipo == "codigo":
                return self.cru(b"HTTP/1.1 2x0 OK\r\nContent-Length: 0\r\n\r\n")
            if tipo == "curto":
                return self.cru(b"HTTP/1.1 20 OK\r\nContent-Length: 0\r\n\r\n")
            if tipo == "vazio":
                return self.cru(b"")
            if tipo == "semfim":
                return self.cru(b"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n")
        if nome == "eco":
            cabeca = self.requestline + "\r\n" + "".join("%s: %s\r\n" % kv for kv in self.headers.items()) + "\r\n"
            return self.responder(200, cabeca.encode("latin-1"))
        if nome == "gzip":
            return self.responder(200, gzip.compress(b"comprimido"), [("Content-Encoding", "gzip")])
        if nome == "utf8-invalido":
            return self.responder(200, b"a\xffb\xc3")
        if nome == "conexao":
            return self.responder(200, b"%d %d" % (self.numero_conexao, self.pedidos))
        if nome == "tuneis":
            return self.responder(200, b"%d" % tuneis_abertos[0])
        if nome == "alpn":
            alpn = ""
            if isinstance(self.connection, ssl.SSLSocket):
                alpn = self.connection.selected_alpn_protocol() or ""
            return self.responder(200, alpn.encode())
        return self.responder(404, b"")

    def ler_arquivo(self, caminho):
        raiz = self.server.raiz
        if raiz is None:
            return None
        alvo = os.path.realpath(os.path.join(raiz, urllib.parse.unquote(caminho.split("?")[0]).lstrip("/")))
        if not alvo.startswith(os.path.realpath(raiz) + os.sep) or not os.path.isfile(alvo):
            return None
        with open(alvo, "rb") as f:
            return f.read()

    def arquivo(self, caminho):
        dados = self.ler_arquivo(caminho)
        if dados is None:
            return self.responder(404, b"")
        return self.responder(200, dados, frase="OK")


class Servidor(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, raiz, contexto):
        self.raiz = raiz
        self.contexto = contexto
        super().__init__(("127.0.0.1", 0), Manipulador)

    def get_request(self):
        sock, addr = super().get_request()
        if self.contexto is not None:
            # The handshake runs on the connection's own thread (Manipulador.setup).
            sock = self.contexto.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        return sock, addr

    def handle_error(self, request, client_address):
        pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--raiz")
    ap.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    a = ap.parse_args()
    contexto = None
    if a.tls:
        contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        contexto.load_cert_chain(a.tls[0], a.tls[1])
        contexto.set_alpn_protocols(["h2", "http/1.1"])
    srv = Servidor(a.raiz, contexto)
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    print("porta %d" % srv.server_address[1], flush=True)
    srv.serve_forever()


if __name__ == "__main__":
    main()
