"""The launcher window, its bridge and its grant, end to end through WebKitWebDriver."""

import ctypes
import functools
import hashlib
import http.server
import os
import subprocess
import threading
import unittest

from torvanel_e2e import (BINARIOS, EXECUTAVEL, FONTE, GerenteJanelas, Perfil, Torvanel, esperar,
                          janelas_x_do_processo, tamanho_tela)

FIXTURES = os.path.join(FONTE, "tests", "fixtures", "janela")
APP = os.path.join(FONTE, "app")
CAPTURAS = os.path.join(BINARIOS, "e2e-capturas")

CONCEDIDAS = [
    # (command, args) for each of the thirteen granted operations; the updater's belong to its plugin.
    ("plugin:event|emit", {"event": "teste", "payload": 1}),
    ("plugin:event|emit_to", {"target": "main", "event": "teste", "payload": 1}),
    ("plugin:event|listen", {"event": "teste", "handler": "x"}),
    ("plugin:event|unlisten", {"event": "teste", "eventId": 999999}),
    ("plugin:process|restart", {}),
    ("plugin:updater|check", {}),
    ("plugin:updater|download", {}),
    ("plugin:updater|download_and_install", {}),
    ("plugin:updater|install", {}),
    ("plugin:window|center", {}),
    ("plugin:window|close", {}),
    ("plugin:window|set_fullscreen", {"value": True}),
    ("plugin:window|set_size", {"width": 1000, "height": 600}),
]
COMANDOS = ["jogo_estado", "jogo_atualizar", "jogo_abrir"]
FORA = ["plugin:window|minimize", "plugin:window|maximize", "plugin:window|unmaximize", "plugin:window|hide",
        "plugin:window|show", "plugin:window|set_title", "plugin:window|inner_size",
        "plugin:window|is_fullscreen", "plugin:process|exit"]


class EntradaX:
    """Real keyboard and pointer input through the X server's XTest extension, as a user gives it:
    the web driver's wheel actions reach no page in WebKitGTK."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xt = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xt.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xt.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xt.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                 ctypes.c_ulong]
        self.d = self.x11.XOpenDisplay(None)
        if not self.d:
            raise RuntimeError("no X display")

    def fechar(self):
        self.x11.XCloseDisplay(self.d)

    def mover(self, x, y):
        self.xt.XTestFakeMotionEvent(self.d, -1, x, y, 0)
        self.x11.XSync(self.d, 0)

    def tecla(self, nome):
        """The key of keysym `nome`, pressed and let go."""
        codigo = self.x11.XKeysymToKeycode(self.d, self.x11.XStringToKeysym(nome.encode()))
        for baixo in (1, 0):
            self.xt.XTestFakeKeyEvent(self.d, codigo, baixo, 0)
        self.x11.XSync(self.d, 0)

    def ctrl_tecla(self, nome):
        """Ctrl with the key of keysym `nome` ("equal", "minus", "KP_Add", ...)."""
        ctrl = self.x11.XKeysymToKeycode(self.d, self.x11.XStringToKeysym(b"Control_L"))
        tecla = self.x11.XKeysymToKeycode(self.d, self.x11.XStringToKeysym(nome.encode()))
        for codigo, baixo in ((ctrl, 1), (tecla, 1), (tecla, 0), (ctrl, 0)):
            self.xt.XTestFakeKeyEvent(self.d, codigo, baixo, 0)
        self.x11.XSync(self.d, 0)

    def ctrl_roda(self, botao, vezes):
        """Ctrl held while the wheel turns `vezes` notches (button 4 up, 5 down)."""
        ctrl = self.x11.XKeysymToKeycode(self.d, self.x11.XStringToKeysym(b"Control_L"))
        self.xt.XTestFakeKeyEvent(self.d, ctrl, 1, 0)
        for _ in range(vezes):
            self.xt.XTestFakeButtonEvent(self.d, botao, 1, 0)
            self.xt.XTestFakeButtonEvent(self.d, botao, 0, 0)
        self.xt.XTestFakeKeyEvent(self.d, ctrl, 0, 0)
        self.x11.XSync(self.d, 0)


def servidor_fixtures():
    """A static HTTP server for tests/fixtures/janela on an ephemeral 127.0.0.1 port."""
    manip = functools.partial(http.server.SimpleHTTPRequestHandler, directory=FIXTURES)
    manip.log_message = lambda *a: None
    srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), manip)
    threading.Thread(target=srv.serve_forever, daemon=True).start()
    return srv


class Base(unittest.TestCase):
    """One launcher for the whole class; each test leaves the window as it found it."""

    @classmethod
    def setUpClass(cls):
        cls.t = Torvanel()
        cls.t.iniciar()
        cls.t.esperar_inicio()
        cls.pid = esperar(lambda: cls.t.pids_launcher(), 10, descricao="o processo")[0]

    @classmethod
    def tearDownClass(cls):
        cls.t.encerrar()

    def janela(self):
        js = janelas_x_do_processo(self.pid, "TORVANEL")
        self.assertEqual(len(js), 1, js)
        return js[0]

    def interno(self):
        return tuple(self.t.executar("return [innerWidth, innerHeight]"))

    def voltar_ao_inicio(self):
        if not self.t.url().startswith("app://localhost/launcher.html"):
            self.t.navegar("app://localhost/launcher.html")
            self.t.esperar_pagina("launcher.html")


class Janela(Base):
    def test_titulo_tamanho_e_centro_vindos_da_configuracao(self):
        j = self.janela()
        self.assertEqual(j["name"], "TORVANEL")
        self.assertEqual((j["width"], j["height"]), (1280, 720))
        w, h = tamanho_tela()
        self.assertEqual((j["x"], j["y"]), ((w - 1280) // 2, (h - 720) // 2))
        self.assertTrue(j["viewable"])
        self.assertEqual(self.interno(), (1280, 720))
        self.assertEqual(self.t.url(), "app://localhost/launcher.html")
        os.makedirs(CAPTURAS, exist_ok=True)
        self.t.captura(os.path.join(CAPTURAS, "janela.png"))

    def test_pagina_e_ativos_vem_do_armazem_embutido(self):
        # Every file of app/ is served with its exact bytes under a content type that follows its kind.
        tipos = {".html": "text/html", ".json": "application/json", ".png": "image/png"}
        arquivos = []
        for raiz, _, nomes in os.walk(APP):
            for n in nomes:
                arquivos.append(os.path.relpath(os.path.join(raiz, n), APP))
        self.assertIn("launcher.html", arquivos)
        obtidos = self.t.executar_async("""
            Promise.all(arguments[0].map(async (p) => {
              const r = await fetch(p);
              const b = await r.arrayBuffer();
              const d = await crypto.subtle.digest('SHA-256', b);
              return [p, r.status, r.headers.get('Content-Type'),
                      Array.from(new Uint8Array(d), x => x.toString(16).padStart(2, '0')).join('')];
            })).then(done, e => done(String(e)));""", arquivos)
        for caminho, status, tipo, digesto in obtidos:
            with open(os.path.join(APP, caminho), "rb") as f:
                self.assertEqual(digesto, hashlib.sha256(f.read()).hexdigest(), caminho)
            self.assertEqual(status, 200, caminho)
            ext = os.path.splitext(caminho)[1]
            if ext in tipos:
                self.assertEqual(tipo, tipos[ext], caminho)
        ausente = self.t.executar_async(
            "fetch('nao-existe.html').then(r => done(r.status), e => done(String(e)))")
        self.assertEqual(ausente, 404)

    def test_tamanho_minimo_vale_e_nao_ha_maximo(self):
        def tamanho(w, h):
            return self.t.executar_async(
                "ponte.window.getCurrentWindow().setSize(new ponte.window.LogicalSize(arguments[0], arguments[1]))"
                ".then(() => done('ok'), done)", w, h)
        try:
            # Each request below the minimum starts from the configured size: the page sees the window
            # shrink to the minimum, and no further, as the outcome of that request.
            for pedir in (lambda: self.t.definir_retangulo(width=500, height=300), lambda: tamanho(400, 200)):
                self.assertEqual(self.interno(), (1280, 720))
                pedir()
                esperar(lambda: self.interno() == (960, 540), 5, descricao="960x540")
                self.assertEqual(tamanho(1280, 720), "ok")
                esperar(lambda: self.interno() == (1280, 720), 5, descricao="1280x720")
            for w, h in ((1600, 900), (1920, 1080), (2400, 1300)):
                self.assertEqual(tamanho(w, h), "ok")
                esperar(lambda: self.interno() == (w, h), 5, descricao=f"{w}x{h}")
        finally:
            tamanho(1280, 720)
            esperar(lambda: self.interno() == (1280, 720), 5, descricao="1280x720")

    def test_centralizar(self):
        self.t.definir_retangulo(x=0, y=0)
        esperar(lambda: (self.janela()["x"], self.janela()["y"]) == (0, 0), 5, descricao="a janela no canto")
        self.assertEqual(self.t.invocar("plugin:window|center"), {"ok": None})
        w, h = tamanho_tela()
        esperar(lambda: (self.janela()["x"], self.janela()["y"]) == ((w - 1280) // 2, (h - 720) // 2), 5,
                descricao="a janela no centro")

    def test_ctrl_mais_menos_e_roda_nao_mudam_o_zoom(self):
        zoom = "return [innerWidth, devicePixelRatio, visualViewport.scale]"
        antes = self.t.executar(zoom)
        # The page counts what reaches it: the test holds only when the keys and the wheel arrived.
        self.t.executar("""
            window.__zoom = {teclas: [], rodas: 0, ponteiro: false};
            addEventListener('keydown', e => { if (e.ctrlKey && e.key !== 'Control') __zoom.teclas.push(e.key); }, true);
            addEventListener('wheel', e => { if (e.ctrlKey) __zoom.rodas++; }, {capture: true, passive: true});
            addEventListener('mousemove', () => { __zoom.ponteiro = true; }, true);""")
        j = self.janela()
        x = EntradaX()
        try:
            passos = iter(range(1000))

            # The pointer moves a pixel at a time over the page until the page has seen it.
            def ponteiro():
                x.mover(j["x"] + 600 + next(passos) % 4, j["y"] + 300)
                return self.t.executar("return __zoom.ponteiro")
            esperar(ponteiro, 5, 0.1, descricao="o ponteiro na página")

            # The first turns after the pointer has entered do not reach the page: the wheel turns,
            # one notch at a time, until the page has seen three.
            def tres_voltas():
                x.ctrl_roda(4, 1)
                return self.t.executar("return __zoom.rodas") >= 3
            esperar(tres_voltas, 10, 0.1, descricao="a roda na página")
            # The keys go to the window under the pointer: Ctrl with = (the + key without Shift),
            # with -, and with the keypad's + and -.
            for tecla in ("equal", "minus", "KP_Add", "equal", "KP_Subtract", "equal"):
                x.ctrl_tecla(tecla)
            esperar(lambda: len(self.t.executar("return __zoom.teclas")) == 6, 5, descricao="as teclas na página")
            self.assertEqual(self.t.executar("return __zoom.teclas"), ["=", "-", "+", "=", "-", "="])
            # The barrier: two presses of Shift, the second once the first has reached the page. The web
            # view hands the page one key at a time, the next when the page has answered for the one
            # before, in the same step as the shell's own handling of that one: so a zoom that the shell
            # made of any Ctrl key above has reached the page before the second press.
            self.t.executar("addEventListener('keydown', e => { if (e.key === 'Shift') __zoom.shift++; }, true);"
                            " __zoom.shift = 0;")
            for n in (1, 2):
                x.tecla("Shift_L")
                esperar(lambda: self.t.executar("return __zoom.shift") == n, 5, descricao="Shift na página")
        finally:
            x.fechar()
        self.t.quadros()
        self.assertEqual(self.t.executar(zoom), antes)

    def test_operacao_fora_das_treze_e_recusada_e_a_janela_fica_igual(self):
        antes = self.janela()
        for cmd in FORA:
            args = {"title": "outro"} if cmd.endswith("set_title") else ({"code": 3} if cmd.endswith("exit") else {})
            self.assertEqual(self.t.invocar(cmd, args), {"erro": f"{cmd} not allowed"}, cmd)
        # The bridge's window handle offers only the granted operations; the process part's exit is
        # asked for and gets the same refusal.
        r = self.t.executar_async("""
            const w = ponte.window.getCurrentWindow();
            ponte.process.exit(2).then(() => done([Object.keys(w), 'resolved']),
                                       e => done([Object.keys(w), 'rejected:' + e]));""")
        self.assertEqual(r, [["label", "setFullscreen", "setSize", "center", "close"],
                             "rejected:plugin:process|exit not allowed"])
        self.t.quadros()
        self.assertEqual(self.janela(), antes)
        self.assertIn(self.pid, self.t.pids_launcher())

    def test_erros_de_argumentos_e_comando_desconhecido(self):
        casos = [
            ("plugin:window|set_size", {"width": 1000},
             "invalid args `height` for command `plugin:window|set_size`: missing required key"),
            ("plugin:window|set_size", {"width": "largo", "height": 600},
             "invalid args `width` for command `plugin:window|set_size`: expected a number"),
            ("plugin:window|set_fullscreen", {"value": "sim"},
             "invalid args `value` for command `plugin:window|set_fullscreen`: expected a boolean"),
            ("plugin:event|listen", {"handler": "h"},
             "invalid args `event` for command `plugin:event|listen`: missing required key"),
            ("plugin:event|emit", {"event": "com espaço"}, "invalid event name: com espaço"),
            ("plugin:window|voar", {}, "plugin:window|voar not allowed"),
            ("jogo_voar", {}, "command jogo_voar not found"),
        ]
        for cmd, args, erro in casos:
            self.assertEqual(self.t.invocar(cmd, args), {"erro": erro}, cmd)
        self.t.quadros()
        self.assertEqual(self.interno(), (1280, 720))

    def test_eventos_chegam_em_ordem_com_o_payload_e_param_ao_desescutar(self):
        r = self.t.executar_async("""
            const vistos = [], outros = [];
            (async () => {
              const parar = await ponte.event.listen('ordem', e => vistos.push(e));
              const p = [];
              for (let i = 0; i < 200; i++) p.push(ponte.event.emit('ordem', {i, texto: 'olá'}));
              p.push(ponte.event.emitTo('main', 'ordem', {i: 200}));
              p.push(ponte.event.emitTo('outra', 'ordem', {i: -1}));
              await Promise.all(p);
              await new Promise(r => setTimeout(r, 200));
              await parar();
              await ponte.event.emit('ordem', {i: 999});
              await new Promise(r => setTimeout(r, 200));
              return vistos;
            })().then(done, e => done('erro: ' + e));""")
        self.assertIsInstance(r, list, r)
        self.assertEqual([e["payload"]["i"] for e in r], list(range(201)))
        self.assertEqual(r[0]["payload"]["texto"], "olá")
        self.assertEqual({e["event"] for e in r}, {"ordem"})
        self.assertEqual(len({e["id"] for e in r}), 1)
        # No listener is success.
        self.assertEqual(self.t.invocar("plugin:event|emit", {"event": "ninguem", "payload": None}), {"ok": None})

    def test_comandos_do_programa_sem_concessao_em_paginas_locais(self):
        self.assertEqual(self.t.invocar("jogo_estado"), {"ok": None})

    def test_pagina_do_esquema_jogo_e_local(self):
        # Whatever the jogo scheme answers (no game is installed), its page is local: it gets the
        # same operations and commands as the launcher page, and nothing more.
        try:
            self.t.navegar("jogo://localhost/index.html")
            esperar(lambda: self.t.executar("return typeof ponte") == "object", 10, descricao="ponte no jogo")
            r = self.t.executar_async(
                "ponte.window.getCurrentWindow().setSize(new ponte.window.LogicalSize(1100, 650))"
                ".then(() => done('ok'), done)")
            self.assertEqual(r, "ok")
            esperar(lambda: self.interno() == (1100, 650), 5, descricao="1100x650")
            self.assertEqual(self.t.invocar("jogo_estado"), {"ok": None})
            self.assertEqual(self.t.invocar("plugin:window|minimize"), {"erro": "plugin:window|minimize not allowed"})
        finally:
            self.t.invocar("plugin:window|set_size", {"width": 1280, "height": 720})
            esperar(lambda: self.interno() == (1280, 720), 5, descricao="1280x720")
            self.voltar_ao_inicio()


class ComFixtures(Base):
    """A window with the fixtures' pages served over http on 127.0.0.1 (`origem`): remote pages."""

    @classmethod
    def setUpClass(cls):
        cls.srv = servidor_fixtures()
        cls.origem = f"http://127.0.0.1:{cls.srv.server_address[1]}"
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.srv.shutdown()


class PaginaRemota(ComFixtures):
    def test_pagina_remota_nao_usa_nada_nem_invoca_comandos(self):
        antes = self.janela()
        self.t.navegar(self.origem + "/remota.html")
        self.t.esperar_pagina("remota.html")
        self.assertEqual(self.t.executar("return typeof ponte"), "object")
        for cmd, args in CONCEDIDAS:
            self.assertEqual(self.t.invocar(cmd, args), {"erro": f"{cmd} not allowed"}, cmd)
        for cmd in COMANDOS:
            self.assertEqual(self.t.invocar(cmd, {"api": "https://x.test", "cfg": {}}), {"erro": f"{cmd} not allowed"})
        # A request written by hand, claiming to come from a local page, is judged by the real address:
        # the page's own request, rewritten with that claim before the bridge sends it, is refused.
        r = self.t.executar_async("""
            const trocar = (e) => {
              e.stopImmediatePropagation();
              removeEventListener('ponte:pedido', trocar, true);
              const m = JSON.parse(e.detail);
              m.url = 'app://localhost/launcher.html';
              document.dispatchEvent(new CustomEvent('ponte:pedido', {detail: JSON.stringify(m)}));
            };
            addEventListener('ponte:pedido', trocar, true);
            ponte.invoke('plugin:window|set_size', {width: 1000, height: 600})
              .then(v => done({ok: v === undefined ? null : v}), e => done({erro: e}));""")
        self.assertEqual(r, {"erro": "plugin:window|set_size not allowed"})
        self.t.quadros()
        self.assertEqual(self.interno(), (1280, 720))
        self.assertEqual(self.janela(), antes)
        self.assertIn(self.pid, self.t.pids_launcher())
        self.voltar_ao_inicio()
        self.assertEqual(self.t.invocar("jogo_estado"), {"ok": None})

    def test_quadro_remoto_dentro_da_pagina_local_nao_alcanca_a_ponte(self):
        self.voltar_ao_inicio()
        r = self.t.executar_async("""
            addEventListener('message', e => { if (e.data && e.data.quadro) done(e.data.quadro); });
            const f = document.createElement('iframe');
            f.src = arguments[0];
            document.body.appendChild(f);""", self.origem + "/quadro.html")
        self.assertEqual(r, {"ponte": "undefined", "manipuladores": "undefined", "paiPonte": "bloqueado",
                             "paiDocumento": "bloqueado"})
        self.t.quadros()
        self.assertEqual(self.interno(), (1280, 720))


# Sends the text that `arguments[0]` (a function of nothing) builds as the `args` of the next
# ponte.invoke, in place of what the bridge script would write: the page's promise then settles with
# the shell's answer to that text. `arguments[1]` is the command.
PEDIDO_CRU = """
    const corpo = arguments[0], cmd = arguments[1];
    const trocar = (e) => {
      e.stopImmediatePropagation();
      removeEventListener('ponte:pedido', trocar, true);
      const m = JSON.parse(e.detail);
      document.dispatchEvent(new CustomEvent('ponte:pedido', {detail:
        '{"n":' + JSON.stringify(m.n) + ',"id":' + m.id + ',"cmd":' + JSON.stringify(cmd) + ',"args":' +
        new Function('return ' + corpo)() + '}'}));
    };
    addEventListener('ponte:pedido', trocar, true);
    ponte.invoke(cmd, {}).then(v => done({ok: v === undefined ? null : v}), e => done({erro: e}));"""

# Builds, in place of the next request, one whose message to the shell (the relay's header line
# included) takes exactly `arguments[0]` bytes of UTF-8: `api` filled with the code point
# `arguments[1]` of `arguments[2]` bytes (a lone surrogate goes as its 6-byte escape), then with "x".
PEDIDO_NO_LIMITE = """
    const alvo = arguments[0], ch = String.fromCodePoint(arguments[1]), tamanho = arguments[2];
    const trocar = (e) => {
      e.stopImmediatePropagation();
      removeEventListener('ponte:pedido', trocar, true);
      const m = JSON.parse(e.detail);
      const cabecalho = JSON.stringify({url: document.location.href}) + '\\n';
      const antes = '{"n":' + JSON.stringify(m.n) + ',"id":' + m.id + ',"cmd":"jogo_abrir","args":{"cfg":null,"api":"';
      const livre = alvo - new TextEncoder().encode(cabecalho + antes + '"}}').length;
      const n = Math.floor(livre / tamanho);
      document.dispatchEvent(new CustomEvent('ponte:pedido',
        {detail: antes + ch.repeat(n) + 'x'.repeat(livre - n * tamanho) + '"}}'}));
    };
    addEventListener('ponte:pedido', trocar, true);
    ponte.invoke('jogo_abrir', {}).then(v => done({ok: v}), e => done({erro: e}));"""

LIMITE = 1 << 20  # the bridge's bound on one message, in bytes of UTF-8
ERRO_LIMITE = "invalid args for command `{}`: request over the limit of 1048576 bytes"


def memoria(pid):
    """(VmRSS, VmHWM) of process `pid`, in KiB."""
    campos = {}
    with open(f"/proc/{pid}/status") as f:
        for linha in f:
            nome, _, valor = linha.partition(":")
            campos[nome] = valor
    return int(campos["VmRSS"].split()[0]), int(campos["VmHWM"].split()[0])


FUNDO = "'['.repeat(200000) + ']'.repeat(200000)"
PEDIDOS_RUINS = [
    # (args as a JS expression of text, error from a local page)
    (FUNDO, "invalid args `args` for command `jogo_abrir`: nested deeper than 64 levels"),
    ("'{\"cfg\":null,\"api\":' + " + FUNDO + " + '}'",
     "invalid args `api` for command `jogo_abrir`: nested deeper than 64 levels"),
    # A lone surrogate as the JSON escape and as the character itself.
    ("'{\"api\":\"\\ud800\",\"cfg\":null}'",
     "invalid args `api` for command `jogo_abrir`: a string holds a lone surrogate"),
    ("'{\"api\":\"\ud800\",\"cfg\":null}'",
     "invalid args `api` for command `jogo_abrir`: a string holds a lone surrogate"),
    ("'{\"api\":\"https://x\",\"cfg\":'", "invalid args `cfg` for command `jogo_abrir`: not a JSON text"),
    ("'\"' + 'x'.repeat(3 << 20) + '\"'", ERRO_LIMITE.format("jogo_abrir")),
]


class PedidosMalFormados(ComFixtures):
    """Requests that break the bridge's bounds, from a local and from a remote page: each call is
    answered and the launcher stays up."""

    def enviar_ruins(self, erro_esperado):
        for corpo, erro in PEDIDOS_RUINS:
            r = self.t.executar_async(PEDIDO_CRU, corpo, "jogo_abrir")
            self.assertEqual(list(r), ["erro"], corpo)
            self.assertTrue(r["erro"].startswith(erro_esperado(erro)), (corpo, r))
        # The bridge's own invoke with a lone surrogate in an argument.
        r = self.t.executar_async("ponte.invoke('jogo_abrir', {api: '\\ud800', cfg: null})"
                                  ".then(v => done({ok: v}), e => done({erro: e}))")
        self.assertEqual(r, {"erro": erro_esperado(PEDIDOS_RUINS[2][1])})
        # A deep request whose call id comes after the fault has no caller to answer; it is dropped.
        self.t.executar("document.dispatchEvent(new CustomEvent('ponte:pedido', {detail: '{\"args\":' + "
                        + FUNDO + " + ',\"n\":\"x\",\"id\":1,\"cmd\":\"jogo_estado\"}'}))")
        self.assertIn(self.pid, self.t.pids_launcher())

    def test_pagina_local_recebe_o_erro_de_argumentos(self):
        self.voltar_ao_inicio()
        self.enviar_ruins(lambda erro: erro)
        self.assertEqual(self.t.invocar("jogo_estado"), {"ok": None})

    def test_pedido_de_100_mb_e_recusado_sem_chegar_ao_launcher(self):
        self.voltar_ao_inicio()
        casos = [("jogo_abrir", ERRO_LIMITE.format("jogo_abrir")),
                 ("plugin:window|set_size", ERRO_LIMITE.format("plugin:window|set_size")),
                 ("plugin:window|minimize", "plugin:window|minimize not allowed")]
        for cmd, erro in casos:
            # The peak is reset to the resident size; the answer's arrival is the barrier.
            with open(f"/proc/{self.pid}/clear_refs", "w") as f:
                f.write("5")
            antes, _ = memoria(self.pid)
            r = self.t.executar_async(PEDIDO_CRU, "'\"' + 'x'.repeat(100 << 20) + '\"'", cmd)
            depois, pico = memoria(self.pid)
            self.assertEqual(r, {"erro": erro})
            self.assertLess(pico - antes, 8192, f"{cmd}: the launcher's peak rose from {antes} KiB to {pico} KiB")
            self.assertLess(depois - antes, 8192, f"{cmd}: the launcher's memory rose from {antes} KiB to {depois} KiB")
        self.assertEqual(self.interno(), (1280, 720))

    def test_no_limite_exato_o_pedido_passa_e_um_byte_alem_nao(self):
        self.voltar_ao_inicio()
        sem_jogo = "o jogo ainda não está instalado"
        surrogate = "invalid args `api` for command `jogo_abrir`: a string holds a lone surrogate"
        for ponto, tamanho, no_limite in ((0x78, 1, sem_jogo), (0xE9, 2, sem_jogo), (0x20AC, 3, sem_jogo),
                                          (0x1F600, 4, sem_jogo), (0xD800, 6, surrogate)):
            for alvo, erro in ((LIMITE, no_limite), (LIMITE + 1, ERRO_LIMITE.format("jogo_abrir"))):
                r = self.t.executar_async(PEDIDO_NO_LIMITE, alvo, ponto, tamanho)
                self.assertEqual(r, {"erro": erro}, (hex(ponto), alvo))

    def test_pagina_remota_recebe_a_recusa(self):
        try:
            self.t.navegar(self.origem + "/remota.html")
            self.t.esperar_pagina("remota.html")
            self.enviar_ruins(lambda erro: "jogo_abrir not allowed")
        finally:
            self.voltar_ao_inicio()
        self.assertEqual(self.t.invocar("jogo_estado"), {"ok": None})


class Ciclo(unittest.TestCase):
    def test_armazenamento_local_sobrevive_a_um_reinicio(self):
        perfil = Perfil()
        try:
            with Torvanel(perfil=perfil) as t:
                t.esperar_pagina("launcher.html")
                t.executar("localStorage.setItem('torvanel_tam', '1600x900'); localStorage.setItem('teste_e2e', 'sim');")
                t.fechar_janela()
            dados = os.path.join(perfil.pasta_app, "webview")
            self.assertTrue(os.path.isdir(dados), "web view data below the identifier's folder")
            self.assertFalse(os.path.exists(os.path.join(perfil.pasta_app, "jogo", "webview")))
            with Torvanel(perfil=perfil) as t:
                t.esperar_pagina("launcher.html")
                self.assertEqual(t.executar("return [localStorage.getItem('torvanel_tam'), localStorage.getItem('teste_e2e')]"),
                                 ["1600x900", "sim"])
        finally:
            perfil.apagar()

    def test_relaunch_inicia_outro_processo_e_o_antigo_termina(self):
        with Torvanel() as t:
            t.esperar_pagina("launcher.html")
            antigo = esperar(t.pids_launcher, 10, descricao="o processo")[0]
            t.executar_depois("ponte.process.relaunch()")
            esperar(lambda: antigo not in t.pids_launcher(), 15, descricao="o fim do processo antigo")
            novos = esperar(lambda: [p for p in t.pids_launcher() if p != antigo], 15, descricao="o novo processo")
            janela = esperar(lambda: janelas_x_do_processo(novos[0], "TORVANEL"), 20, descricao="a nova janela")
            self.assertEqual((janela[0]["width"], janela[0]["height"]), (1280, 720))

    def test_fechar_a_janela_encerra_o_programa(self):
        with Torvanel() as t:
            t.esperar_pagina("launcher.html")
            esperar(t.pids_launcher, 10, descricao="o processo")
            t.fechar_janela()
            self.assertEqual(t.pids_launcher(), [])

    def test_argumentos_da_linha_de_comando_nao_mudam_nada(self):
        with Torvanel(args=["--qualquer", "coisa", "https://example.test/"]) as t:
            t.esperar_pagina("launcher.html")
            self.assertEqual(t.url(), "app://localhost/launcher.html")


class SemTela(unittest.TestCase):
    def test_sem_tela_erro_ao_abrir_e_status_de_falha(self):
        perfil = Perfil()
        try:
            for args, tela in (([], None), (["--qualquer", "coisa"], None), ([], ":987")):
                env = {"PATH": os.environ.get("PATH", ""), "HOME": perfil.home, "XDG_DATA_HOME": perfil.dados}
                if tela:
                    env["DISPLAY"] = tela
                p = subprocess.run([EXECUTAVEL] + args, env=env, capture_output=True, text=True, timeout=30)
                self.assertNotEqual(p.returncode, 0, args)
                self.assertTrue(p.stderr.startswith("erro ao abrir o TORVANEL: "), p.stderr)
                self.assertGreater(len(p.stderr.strip()), len("erro ao abrir o TORVANEL: "))
            # Nothing was written: start-up does no file work of its own.
            self.assertFalse(os.path.exists(perfil.pasta_app))
        finally:
            perfil.apagar()


class TelaCheia(unittest.TestCase):
    def test_tela_cheia_liga_e_desliga(self):
        with GerenteJanelas(), Torvanel() as t:
            t.esperar_inicio()
            w, h = tamanho_tela()
            interno = lambda: tuple(t.executar("return [innerWidth, innerHeight]"))
            self.assertEqual(t.executar_async("ponte.window.getCurrentWindow().setFullscreen(true).then(() => done('ok'), done)"), "ok")
            esperar(lambda: interno() == (w, h), 10, descricao="tela cheia")
            self.assertEqual(t.executar_async("ponte.window.getCurrentWindow().setFullscreen(false).then(() => done('ok'), done)"), "ok")
            esperar(lambda: interno() == (1280, 720), 10, descricao="fim da tela cheia")


if __name__ == "__main__":
    unittest.main()
