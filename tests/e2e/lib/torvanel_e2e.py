"""End-to-end harness: starts the real `torvanel` test build under the current DISPLAY through
WebKitWebDriver and drives its window. Python standard library only. See README.md."""

import base64
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import urllib.error
import urllib.request

FONTE = os.environ.get("TORVANEL_FONTE", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "..")))
BINARIOS = os.environ.get("TORVANEL_BINARIOS", os.path.join(FONTE, "build-teste"))
EXECUTAVEL = os.environ.get("TORVANEL_EXECUTAVEL", os.path.join(BINARIOS, "src", "main", "torvanel"))
IDENTIFICADOR = "com.halvenmoor.torvanel"


class WebDriverError(Exception):
    def __init__(self, status, error, message):
        super().__init__(f"{status} {error}: {message}")
        self.error = error
        self.message = message


def porta_livre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def esperar(condicao, segundos=10.0, passo=0.05, descricao="condição"):
    """Polls `condicao()` until it returns a true value; returns it, or raises after `segundos`."""
    fim = time.monotonic() + segundos
    while True:
        v = condicao()
        if v:
            return v
        if time.monotonic() > fim:
            raise TimeoutError(f"esperando {descricao}")
        time.sleep(passo)


class Perfil:
    """A fresh HOME and XDG_DATA_HOME; kept across launches so that a restart sees the same data."""

    def __init__(self):
        self.raiz = tempfile.mkdtemp(prefix="torvanel-e2e-")
        self.home = os.path.join(self.raiz, "home")
        self.dados = os.path.join(self.raiz, "dados")
        os.makedirs(self.home)
        os.makedirs(self.dados)

    @property
    def pasta_app(self):
        return os.path.join(self.dados, IDENTIFICADOR)

    def apagar(self):
        shutil.rmtree(self.raiz, ignore_errors=True)


class Torvanel:
    """One run of the launcher driven by WebKitWebDriver.

        with Torvanel(env={"TORVANEL_PASTA_JOGO": pasta}) as t:
            t.esperar_pagina("launcher.html")
            print(t.executar_async("ponte.invoke('jogo_estado').then(done, e => done({erro: e}))"))

    `args` are passed on the command line. `env` is added to a clean environment (DISPLAY, PATH, the fresh HOME and XDG_DATA_HOME, a
    marker TORVANEL_E2E_MARCA that finds the launcher's processes). `perfil` reuses a profile
    across runs. `watchdog` seconds after start everything started here is killed."""

    def __init__(self, env=None, perfil=None, watchdog=90, executavel=None, args=None):
        self.perfil = perfil or Perfil()
        self._perfil_proprio = perfil is None
        self.executavel = executavel or EXECUTAVEL
        self.marca = base64.b32encode(os.urandom(10)).decode().lower()
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": os.environ.get("DISPLAY", ""),
            "HOME": self.perfil.home,
            "XDG_DATA_HOME": self.perfil.dados,
            "XDG_CACHE_HOME": os.path.join(self.perfil.raiz, "cache"),
            "XDG_CONFIG_HOME": os.path.join(self.perfil.raiz, "config"),
            "XDG_RUNTIME_DIR": os.environ.get("XDG_RUNTIME_DIR", self.perfil.raiz),
            "TORVANEL_E2E_MARCA": self.marca,
            "LANG": "C.UTF-8",
        }
        if env:
            self.env.update(env)
        self.watchdog = watchdog
        self.args = list(args or [])
        self.driver = None
        self.sessao = None
        self._timer = None

    # --- life cycle ---------------------------------------------------------------------------
    def __enter__(self):
        self.iniciar()
        return self

    def __exit__(self, *exc):
        self.encerrar()

    def iniciar(self):
        if not os.path.exists(self.executavel):
            raise FileNotFoundError(self.executavel)
        self.porta = porta_livre()
        self.driver = subprocess.Popen(
            ["WebKitWebDriver", f"--port={self.porta}"], env=self.env, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE, start_new_session=True)
        self._timer = threading.Timer(self.watchdog, self._matar_tudo)
        self._timer.daemon = True
        self._timer.start()
        esperar(self._driver_pronto, 10, descricao="WebKitWebDriver")
        caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": self.executavel, "args": self.args}}}}
        r = self._pedir("POST", "/session", caps, sessao=False)
        self.sessao = r["sessionId"]
        self.definir_timeouts(script=30000)
        return self

    def encerrar(self):
        if self.sessao:
            try:
                self._pedir("DELETE", "", None, timeout=10)
            except Exception:
                pass
            self.sessao = None
        self._matar_tudo()
        if self._timer:
            self._timer.cancel()
        if self._perfil_proprio:
            self.perfil.apagar()

    def _matar_tudo(self):
        for pid in self.pids():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if self.driver and self.driver.poll() is None:
            try:
                os.killpg(self.driver.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.driver.wait(5)

    def _driver_pronto(self):
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{self.porta}/status", timeout=1) as r:
                return json.load(r)["value"].get("ready", True)
        except Exception:
            return False

    # --- processes ------------------------------------------------------------------------------
    def pids(self):
        """Process ids of every launcher process of this run (the launcher and its web processes),
        found by the marker in their environment."""
        achados = []
        alvo = f"TORVANEL_E2E_MARCA={self.marca}".encode()
        for nome in os.listdir("/proc"):
            if not nome.isdigit():
                continue
            try:
                with open(f"/proc/{nome}/environ", "rb") as f:
                    if alvo in f.read().split(b"\0"):
                        achados.append(int(nome))
            except OSError:
                pass
        return achados

    def pids_launcher(self):
        """Only the launcher executables among `pids()`."""
        real = os.path.realpath(self.executavel)
        saida = []
        for pid in self.pids():
            try:
                exe = os.readlink(f"/proc/{pid}/exe")
            except OSError:
                continue
            if exe == real or exe.startswith(real + " "):
                saida.append(pid)
        return saida

    def esperar_fim(self, segundos=20):
        """Waits until the launcher and its network process have ended on their own (the network
        process writes the web view's storage on its way out)."""
        def acabou():
            for pid in self.pids():
                try:
                    exe = os.readlink(f"/proc/{pid}/exe")
                    estado = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()[0]
                except OSError:
                    continue
                if estado != "Z" and (pid in self.pids_launcher() or "NetworkProcess" in exe):
                    return False
            return True
        esperar(acabou, segundos, 0.1, "o fim do launcher")

    def fechar_janela(self):
        """Closes the window through the bridge, as the page's "Fechar" does, and waits for the end."""
        self.executar_depois("ponte.window.getCurrentWindow().close()")
        self.esperar_fim()
        self.sessao = None

    def memoria_kib(self):
        """Resident memory (VmRSS) of every process of this run, in KiB."""
        total = 0
        for pid in self.pids():
            try:
                with open(f"/proc/{pid}/status") as f:
                    for linha in f:
                        if linha.startswith("VmRSS:"):
                            total += int(linha.split()[1])
            except OSError:
                pass
        return total

    # --- WebDriver ------------------------------------------------------------------------------
    def _pedir(self, metodo, caminho, corpo, sessao=True, timeout=60):
        url = f"http://127.0.0.1:{self.porta}" + (f"/session/{self.sessao}" if sessao else "") + caminho
        dados = None if corpo is None else json.dumps(corpo).encode()
        req = urllib.request.Request(url, data=dados, method=metodo,
                                     headers={"Content-Type": "application/json; charset=utf-8"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as r:
                return json.load(r)["value"]
        except urllib.error.HTTPError as e:
            try:
                v = json.load(e)["value"]
            except Exception:
                raise WebDriverError(e.code, "http", str(e)) from None
            raise WebDriverError(e.code, v.get("error"), v.get("message")) from None

    def definir_timeouts(self, script=None, carga=None):
        t = {}
        if script is not None:
            t["script"] = script
        if carga is not None:
            t["pageLoad"] = carga
        self._pedir("POST", "/timeouts", t)

    def executar(self, script, *args):
        """Runs `script` (a function body) in the page and returns its value."""
        return self._pedir("POST", "/execute/sync", {"script": script, "args": list(args)})

    def executar_depois(self, script, ms=300):
        """Runs `script` in the page `ms` after this call has returned: for calls that end the page
        or the process. A driver error because the page went away first is ignored."""
        try:
            self.executar(f"setTimeout(() => {{ {script}; }}, {int(ms)})")
        except WebDriverError:
            pass

    def executar_async(self, script, *args):
        """Runs `script` with `done` bound to the completion callback: `done(value)` returns value."""
        corpo = "const done = arguments[arguments.length - 1];\n" + script
        return self._pedir("POST", "/execute/async", {"script": corpo, "args": list(args)})

    def invocar(self, comando, args=None):
        """`ponte.invoke(comando, args)` in the page: {"ok": value} or {"erro": rejection value}."""
        return self.executar_async(
            "ponte.invoke(arguments[0], arguments[1]).then(v => done({ok: v === undefined ? null : v}),"
            " e => done({erro: e === undefined ? null : (e instanceof Error ? 'Error: ' + e.message : e)}));",
            comando, args if args is not None else {})

    def url(self):
        return self._pedir("GET", "/url", None)

    def navegar(self, url):
        return self._pedir("POST", "/url", {"url": url})

    def titulo_pagina(self):
        return self._pedir("GET", "/title", None)

    def retangulo(self):
        return self._pedir("GET", "/window/rect", None)

    def definir_retangulo(self, **r):
        return self._pedir("POST", "/window/rect", r)

    def teclas(self, acoes):
        return self._pedir("POST", "/actions", {"actions": acoes})

    def captura(self, caminho):
        """Saves a PNG screenshot of the page to `caminho`."""
        png = base64.b64decode(self._pedir("GET", "/screenshot", None))
        os.makedirs(os.path.dirname(os.path.abspath(caminho)), exist_ok=True)
        with open(caminho, "wb") as f:
            f.write(png)
        return caminho

    def captura_janela(self, caminho):
        """Saves a PNG of the launcher's window as the X server shows it (ImageMagick's import of the
        window), where the WebDriver screenshot is the page drawn anew and may differ from the window."""
        pid = esperar(self.pids_launcher, 10, descricao="o processo")[0]
        def janela():
            vistas = [j for j in janelas_x_do_processo(pid) if j.get("viewable")]
            return max(vistas, key=lambda j: j["width"] * j["height"]) if vistas else None
        j = esperar(janela, 10, 0.1, "a janela do launcher")
        os.makedirs(os.path.dirname(os.path.abspath(caminho)), exist_ok=True)
        subprocess.run(["import", "-window", j["id"], "png:" + caminho], check=True, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        return caminho

    def esperar_pagina(self, final, segundos=20):
        """Waits until the page's address ends with `final` and its document has loaded."""
        def pronto():
            try:
                return self.url().split("?")[0].endswith(final) and \
                    self.executar("return document.readyState") == "complete"
            except WebDriverError:
                return False
        return esperar(pronto, segundos, 0.1, f"a página {final}")

    def esperar_inicio(self, segundos=20):
        """Waits until the launcher page has loaded and its start-up has made its window calls and had
        them answered (it restores the stored mode and size, then centres the window): a test that
        moves or sizes the window after this is not undone by a late centring."""
        self.esperar_pagina("launcher.html", segundos)
        # The start-up fills the server selector and starts restoring the window in one step.
        esperar(lambda: self.executar("return document.getElementById('srvSel').options.length > 0"), segundos,
                0.05, "o início da página")
        r = self.executar_async(_FIM_DAS_CHAMADAS_DE_JANELA)
        if r != "ok":
            raise RuntimeError(f"esperando as chamadas de janela da página: {r}")

    def quadros(self, n=2):
        """Waits for `n` frames of the page. In WebKitGTK the page's next frame waits for the window's
        next paint, which comes after its layout (where GTK sends a size asked for to the X server) and,
        when the size changes, after the X server's configure event: a size the shell was asked for
        before this call shows in the page's innerWidth and innerHeight after one frame, and whatever
        the shell sent the X server before it has been done. The barrier after a refused or
        ineffective call, before checking that nothing changed."""
        self.executar_async("let n = arguments[0]; const f = () => (n-- > 0 ? requestAnimationFrame(f) : done(null)); f();",
                            n)


# Window calls are answered on the shell's main thread in the order they came, and a page makes the
# next call of a sequence when the answer to the previous one arrives, before the answer to any later
# call is delivered: so a round trip through the bridge during which the page made no window call
# ends after the last call of every sequence that was under way when it started.
_FIM_DAS_CHAMADAS_DE_JANELA = """
    let vistas = 0;
    const ver = (e) => {
      try { if (String(JSON.parse(e.detail).cmd).startsWith('plugin:window|')) vistas++; } catch (_) {}
    };
    addEventListener('ponte:pedido', ver, true);
    (async () => {
      for (let i = 0; i < 50; i++) {
        const antes = vistas;
        await ponte.invoke('plugin:event|emit', {event: 'e2e-barreira', payload: null});
        if (vistas === antes) return 'ok';
      }
      return 'a página não parou de chamar operações de janela';
    })().then(r => r, e => 'erro: ' + e).then(r => { removeEventListener('ponte:pedido', ver, true); done(r); });"""


def janelas_x_do_processo(pid, titulo=None):
    """The top-level X windows of process `pid` (by _NET_WM_PID), optionally only those named
    `titulo`: a list of {id, name, x, y, width, height, viewable}."""
    try:
        arvore = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True,
                                timeout=5).stdout
    except Exception:
        return []
    saida = []
    for linha in arvore.splitlines():
        linha = linha.strip()
        if not linha.startswith("0x") or '"' not in linha:
            continue
        wid = linha.split()[0]
        nome = linha.split('"')[1]
        if titulo is not None and nome != titulo:
            continue
        prop = subprocess.run(["xprop", "-id", wid, "_NET_WM_PID"], capture_output=True, text=True, timeout=5).stdout
        if not prop.strip().endswith(f"= {pid}"):
            continue
        info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True, timeout=5).stdout
        campos = {"id": wid, "name": nome}
        for l in info.splitlines():
            l = l.strip()
            for chave, k in (("Absolute upper-left X:", "x"), ("Absolute upper-left Y:", "y"),
                             ("Width:", "width"), ("Height:", "height")):
                if l.startswith(chave):
                    campos[k] = int(l.split(":")[1])
            if l.startswith("Map State:"):
                campos["viewable"] = l.endswith("IsViewable")
        saida.append(campos)
    return saida


def tamanho_tela():
    """(width, height) of the current DISPLAY's root window."""
    info = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True, timeout=5).stdout
    w = h = 0
    for l in info.splitlines():
        l = l.strip()
        if l.startswith("Width:"):
            w = int(l.split(":")[1])
        if l.startswith("Height:"):
            h = int(l.split(":")[1])
    return w, h


def propriedades_raiz():
    """Names of the properties on the current DISPLAY's root window."""
    saida = subprocess.run(["xprop", "-root"], capture_output=True, text=True, timeout=5).stdout
    return {l.split("(")[0].split(":")[0] for l in saida.splitlines() if l[:1].isalpha() or l[:1] == "_"}


class GerenteJanelas:
    """openbox on the current DISPLAY, for the tests that need a window manager (full screen).
    Entered once openbox has claimed the screen; on exit it is killed and the properties it left on
    the root window (work area, supporting window, client lists) are removed, so that the tests
    after it see the same bare display as the ones before."""

    def __enter__(self):
        self.antes = propriedades_raiz()
        self.p = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  start_new_session=True)
        esperar(lambda: "_NET_SUPPORTING_WM_CHECK" in propriedades_raiz() - self.antes, 10, 0.05, "o openbox")
        return self

    def __exit__(self, *exc):
        try:
            os.killpg(self.p.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.p.wait(5)
        for nome in sorted(propriedades_raiz() - self.antes):
            subprocess.run(["xprop", "-root", "-remove", nome], timeout=5)
