"""The scene around the launcher for the game's road from "JOGAR" to the running game: the sample
game published by the fixture signer with the development key, nginx serving it on 127.0.0.1,
the small game server, and the launcher's "JOGAR" pressed through WebDriver.

Used by the end-to-end tests of this folder, by scripts/rodar and by bench/protocolo.
Python standard library only."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "lib"))

import torvanel_e2e as e2e  # noqa: E402

FONTE = e2e.FONTE
BINARIOS = e2e.BINARIOS
JOGO_EXEMPLO = os.path.join(FONTE, "tests", "fixtures", "jogo-exemplo")
SEMENTE = os.path.join(FONTE, "tests", "fixtures", "chaves", "lista.sec")
SERVIDOR_JOGO = os.path.join(FONTE, "tests", "servers", "servidor-jogo", "servidor.py")
ASSINAR = os.environ.get("TORVANEL_ASSINAR", os.path.join(BINARIOS, "tools", "assinar", "torvanel-assinar"))

TEXTO_FALTANDO = "arquivo do jogo faltando: abra o launcher para reparar"
TEXTO_ALTERADO = "arquivo do jogo alterado: abra o launcher para reparar"
TEXTO_RECUSA = "Abra o TORVANEL pelo launcher."
SOM_PADRAO = '{"on":true,"vm":0.45,"vs":0.7}'


def publicar(pasta_jogo, versao, saida):
    """What a download server publishes for `pasta_jogo`: manifest.json, manifest.sig, arquivos/."""
    subprocess.run([ASSINAR, "publicar", SEMENTE, pasta_jogo, str(versao), saida], check=True,
                   stdout=subprocess.DEVNULL)


class Nginx:
    """nginx on 127.0.0.1 serving `raiz` as static files, on `porta` (0: a free one)."""

    def __init__(self, raiz, porta=0):
        self.raiz = os.path.abspath(raiz)
        self.porta = porta or e2e.porta_livre()
        self.pasta = tempfile.mkdtemp(prefix="torvanel-nginx-")
        self.p = None

    @property
    def base(self):
        return f"http://127.0.0.1:{self.porta}/"

    def __enter__(self):
        conf = os.path.join(self.pasta, "nginx.conf")
        t = self.pasta
        with open(conf, "w") as f:
            f.write(f"""daemon off;
master_process off;
worker_processes 1;
pid {t}/nginx.pid;
error_log {t}/error.log warn;
events {{ worker_connections 64; }}
http {{
  access_log off;
  client_body_temp_path {t}/body;
  proxy_temp_path {t}/proxy;
  fastcgi_temp_path {t}/fastcgi;
  uwsgi_temp_path {t}/uwsgi;
  scgi_temp_path {t}/scgi;
  types {{ text/html html; application/json json; }}
  default_type application/octet-stream;
  keepalive_requests 100000;
  server {{
    listen 127.0.0.1:{self.porta};
    root {self.raiz};
  }}
}}
""")
        self.p = subprocess.Popen(["nginx", "-p", self.pasta, "-e", f"{t}/error.log", "-c", conf],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        e2e.esperar(self._pronto, 10, descricao="nginx")
        return self

    def _pronto(self):
        if self.p.poll() is not None:
            with open(os.path.join(self.pasta, "error.log")) as f:
                raise RuntimeError("nginx não subiu: " + f.read())
        import socket
        try:
            with socket.create_connection(("127.0.0.1", self.porta), timeout=0.5):
                return True
        except OSError:
            return False

    def __exit__(self, *exc):
        if self.p and self.p.poll() is None:
            self.p.terminate()
            try:
                self.p.wait(5)
            except subprocess.TimeoutExpired:
                self.p.kill()
                self.p.wait(5)
        shutil.rmtree(self.pasta, ignore_errors=True)


class ServidorJogo:
    """tests/servers/servidor-jogo on `porta` (3000 is the one the game page may be sent to)."""

    def __init__(self, porta=3000):
        self.porta = porta
        self.p = None

    def __enter__(self):
        self.p = subprocess.Popen([sys.executable, SERVIDOR_JOGO, "--porta", str(self.porta)],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                  start_new_session=True)
        linha = self.p.stdout.readline()
        if not linha.startswith("pronto"):
            self.p.wait(5)
            raise RuntimeError(f"o servidor do jogo não subiu na porta {self.porta}")
        self.porta = int(linha.split()[1])
        return self

    def __exit__(self, *exc):
        if self.p and self.p.poll() is None:
            self.p.send_signal(signal.SIGTERM)
            try:
                self.p.wait(5)
            except subprocess.TimeoutExpired:
                self.p.kill()
                self.p.wait(5)


class Publicacao:
    """A download tree for the sample game (or a copy of it changed by `mudar`), with a remote
    test page beside it."""

    def __init__(self, versao=1, mudar=None):
        self.raiz = tempfile.mkdtemp(prefix="torvanel-pub-")
        fonte = os.path.join(self.raiz, "fonte")
        shutil.copytree(JOGO_EXEMPLO, fonte)
        if mudar:
            mudar(fonte)
        self.servido = os.path.join(self.raiz, "servido")
        publicar(fonte, versao, self.servido)
        with open(os.path.join(self.servido, "remota.html"), "w") as f:
            f.write("<!doctype html><meta charset=utf-8><title>remota</title><p>página remota</p>")

    def apagar(self):
        shutil.rmtree(self.raiz, ignore_errors=True)


def escolher_servidor_local(t):
    """Selects the launcher's "local" server (http://localhost:3000) as a user would."""
    t.executar("""
      const sel = document.getElementById('srvSel');
      sel.value = 'local';
      sel.dispatchEvent(new Event('change', {bubbles: true}));""")
    e2e.esperar(lambda: t.executar("return document.getElementById('srvSel').value") == "local", 10,
                descricao="servidor local selecionado")


def clicar_jogar(t):
    """Clicks "JOGAR" once it is enabled; returns the wall-clock time (ms) just before the click."""
    e2e.esperar(lambda: t.executar("return !document.getElementById('jogar').disabled"), 15,
                descricao="JOGAR habilitado")
    elemento = t._pedir("POST", "/element", {"using": "css selector", "value": "#jogar"})
    chave = next(iter(elemento))
    antes = time.time() * 1000.0
    t._pedir("POST", f"/element/{elemento[chave]}/click", {})
    return antes


def esperar_jogo(t, segundos=90):
    """Waits until the game page has loaded and run its script; returns what it shows."""
    t.esperar_pagina("index.html", segundos)
    e2e.esperar(lambda: t.executar("return document.body && document.body.dataset.pronto === '1'"), 20,
                descricao="o script do jogo")
    e2e.esperar(lambda: t.executar("return document.getElementById('versao').textContent") != "consultando…", 20,
                descricao="jogo_estado na página do jogo")
    return t.executar("""
      const txt = id => document.getElementById(id).textContent;
      return {gfx: txt('gfx'), gfx_user: txt('gfx-user'), snd: txt('snd'), versao: txt('versao'),
              servidor: txt('servidor'), url: location.href,
              estilo: getComputedStyle(document.querySelector('.barra')).borderBottomStyle,
              imagem: document.getElementById('heroi').naturalWidth,
              carregado: performance.timing.loadEventEnd};""")


def capturar(t, caminho, janela=False):
    """Saves a screenshot of the page, or with `janela` the X server's picture of the window. Under
    Xvfb the view may keep the previous page's picture after a navigation to a jogo page until the
    window is resized, so it is nudged first."""
    r = t.retangulo()
    t.definir_retangulo(width=r["width"] + 1, height=r["height"])
    t.definir_retangulo(width=r["width"], height=r["height"])
    time.sleep(0.5)
    return t.captura_janela(caminho) if janela else t.captura(caminho)


def texto_da_pagina(t, url):
    """Navigates the window to `url` and returns the document's title and visible text."""
    t.navegar(url)
    return t.executar("return {titulo: document.title, texto: document.body ? document.body.innerText.trim() : ''}")
