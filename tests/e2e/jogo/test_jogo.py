"""The game's road in the real window under Xvfb, through WebKitWebDriver: the three commands from
the launcher page, the update from nginx with its progress events, the game page served by the
jogo scheme with the settings script in front of it, and the scheme's refusals."""

import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cenario_jogo as cj  # noqa: E402
from cenario_jogo import e2e  # noqa: E402

CAPTURAS = os.path.join(cj.BINARIOS, "capturas", "e2e-jogo")
SERVIDOR_TESTE = os.path.join(cj.FONTE, "tests", "servers", "servidor_teste.py")
VERSAO = 5
ARQUIVOS = sorted(
    os.path.relpath(os.path.join(d, n), cj.JOGO_EXEMPLO)
    for d, _, ns in os.walk(cj.JOGO_EXEMPLO) for n in ns)


def sha256_do_exemplo(caminho):
    with open(os.path.join(cj.JOGO_EXEMPLO, caminho), "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class JogoNaJanela(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pub = cj.Publicacao(VERSAO)
        cls.nginx = cj.Nginx(cls.pub.servido).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.nginx.__exit__(None, None, None)
        cls.pub.apagar()

    def setUp(self):
        self.pasta = tempfile.mkdtemp(prefix="torvanel-jogo-")
        self.t = e2e.Torvanel(env={"TORVANEL_JOGO_BASE": self.nginx.base,
                                   "TORVANEL_PASTA_JOGO": os.path.join(self.pasta, "jogo")})
        self.t.iniciar()
        self.t.esperar_pagina("launcher.html")

    def tearDown(self):
        self.t.encerrar()
        shutil.rmtree(self.pasta, ignore_errors=True)

    def armazenado(self, caminho):
        return os.path.join(self.pasta, "jogo", "arquivos", sha256_do_exemplo(caminho))

    def atualizar_com_eventos(self):
        """jogo_atualizar from the launcher page, with every jogo-progresso payload it received (as
        JSON texts, so that their key order survives WebDriver)."""
        r = self.t.executar_async("""
          const eventos = [];
          ponte.event.listen('jogo-progresso', ev => eventos.push(JSON.stringify(ev.payload))).then(soltar =>
            ponte.invoke('jogo_atualizar', {}).then(
              v => { soltar(); done({ok: v, eventos}); },
              e => { soltar(); done({erro: e, eventos}); }));""")
        r["eventos"] = [json.loads(e) for e in r["eventos"]]
        return r

    def test_estado_nulo_com_a_pasta_vazia(self):
        self.assertEqual(self.t.invocar("jogo_estado"), {"ok": None})
        self.assertEqual(self.t.invocar("jogo_abrir", {"api": "http://127.0.0.1:3000", "cfg": None}),
                         {"erro": "o jogo ainda não está instalado"})
        self.assertFalse(os.path.exists(os.path.join(self.pasta, "jogo")))  # nothing written

    def test_atualizar_abrir_e_as_recusas_do_esquema(self):
        r = self.atualizar_com_eventos()
        self.assertEqual(r.get("ok"), VERSAO, r)
        eventos = r["eventos"]
        self.assertGreaterEqual(len(eventos), len(ARQUIVOS))
        for ev in eventos:
            self.assertEqual(list(ev), ["feito", "total", "arquivo", "arquivos"])
            self.assertEqual(ev["arquivos"], len(ARQUIVOS))
        self.assertEqual(eventos[-1]["feito"], eventos[-1]["total"])
        self.assertEqual(eventos[-1]["arquivo"], len(ARQUIVOS))
        self.assertEqual(self.t.invocar("jogo_estado"), {"ok": VERSAO})

        cfg = {"gfx": "alto", "snd": {"vs": 0.25, "vm": 1, "on": False}}
        r = self.t.invocar("jogo_abrir", {"api": "http://127.0.0.1:3000", "cfg": cfg})
        url = r.get("ok", "")
        self.assertRegex(url, r"^jogo://localhost/index\.html\?api=http%3A%2F%2F127\.0\.0\.1%3A3000&t=[0-9a-f]{48}$")

        self.t.navegar(url)
        jogo = cj.esperar_jogo(self.t)
        self.assertEqual(jogo["gfx"], "alto")
        self.assertEqual(jogo["gfx_user"], "1")
        self.assertEqual(jogo["snd"], '{"on":false,"vm":1.0,"vs":0.25}')
        self.assertEqual(jogo["versao"], str(VERSAO))  # the game page invokes through ponte too
        self.assertEqual(jogo["servidor"], "http://127.0.0.1:3000")
        self.assertEqual(jogo["estilo"], "solid")  # its style sheet applies
        self.assertEqual(jogo["imagem"], 16)  # its picture loads
        os.makedirs(CAPTURAS, exist_ok=True)
        cj.capturar(self.t, os.path.join(CAPTURAS, "jogo.png"))

        # Every other listed file reaches the page byte for byte.
        outros = [c for c in ARQUIVOS if c != "index.html"]
        recebidos = self.t.executar_async("""
          Promise.all(arguments[0].map(c => fetch(c, {cache: 'no-store'}).then(r => r.arrayBuffer())
              .then(b => crypto.subtle.digest('SHA-256', b))
              .then(d => Array.from(new Uint8Array(d), x => x.toString(16).padStart(2, '0')).join(''))))
            .then(done, e => done(String(e)));""", outros)
        self.assertEqual(recebidos, [sha256_do_exemplo(c) for c in outros])

        # The start page with a wrong token, or none: the refusal page.
        token = url.rsplit("&t=", 1)[1]
        for errado in (url[:-48] + token.upper(), url[:-48] + "0" * 48, "jogo://localhost/"):
            p = cj.texto_da_pagina(self.t, errado)
            self.assertEqual(p, {"titulo": "TORVANEL", "texto": cj.TEXTO_RECUSA}, errado)

        # A stored file altered on disk, and one removed.
        with open(self.armazenado("jogo.js"), "ab") as f:
            f.write(b"\n// alterado")
        self.assertEqual(cj.texto_da_pagina(self.t, "jogo://localhost/jogo.js")["texto"], cj.TEXTO_ALTERADO)
        os.remove(self.armazenado("estilo.css"))
        self.assertEqual(cj.texto_da_pagina(self.t, "jogo://localhost/estilo.css")["texto"], cj.TEXTO_FALTANDO)
        self.assertEqual(cj.texto_da_pagina(self.t, "jogo://localhost/nada.js")["texto"], "nao encontrado")

        # The same address still opens the start page (the token lasts the whole run), with the
        # settings script in front of it again; its altered script is refused.
        self.t.navegar(url)
        self.t.esperar_pagina("index.html")
        self.assertEqual(self.t.executar("return [document.title, document.scripts[0].textContent.slice(0, 46),"
                                         " document.body.dataset.pronto || null]"),
                         ["Morvil — jogo de exemplo", 'try{localStorage.setItem("morvil_gfx","alto");', None])

    def test_jogar_pela_pagina_do_launcher(self):
        cj.escolher_servidor_local(self.t)
        os.makedirs(CAPTURAS, exist_ok=True)
        cj.capturar(self.t, os.path.join(CAPTURAS, "launcher.png"))
        cj.clicar_jogar(self.t)
        jogo = cj.esperar_jogo(self.t)
        # The page's call before any saved settings: gfx "medio", snd null.
        self.assertEqual(jogo["gfx"], "medio")
        self.assertEqual(jogo["gfx_user"], "1")
        self.assertEqual(jogo["snd"], cj.SOM_PADRAO)
        self.assertEqual(jogo["servidor"], "http://localhost:3000")
        self.assertEqual(jogo["versao"], str(VERSAO))

    def test_pagina_remota_nao_invoca_os_comandos(self):
        self.t.navegar(self.nginx.base + "remota.html")
        self.t.esperar_pagina("remota.html")
        for comando, args in (("jogo_estado", {}), ("jogo_atualizar", {}),
                              ("jogo_abrir", {"api": "https://x", "cfg": None})):
            self.assertEqual(self.t.invocar(comando, args), {"erro": f"{comando} not allowed"}, comando)
        # Nothing ran: the folder is still empty.
        self.assertFalse(os.path.exists(os.path.join(self.pasta, "jogo", "instalado.json")))


class AtualizacaoParada(unittest.TestCase):
    """The update runs off the main thread: while it waits on a download server that never answers,
    the window goes on answering the page."""

    def setUp(self):
        self.servidor = subprocess.Popen([sys.executable, SERVIDOR_TESTE], stdout=subprocess.PIPE, text=True,
                                         stderr=subprocess.DEVNULL, start_new_session=True)
        porta = int(self.servidor.stdout.readline().split()[1])  # "porta <n>"
        self.pasta = tempfile.mkdtemp(prefix="torvanel-jogo-")
        # Every request below /_/nunca/ is read and never answered.
        self.t = e2e.Torvanel(env={"TORVANEL_JOGO_BASE": f"http://127.0.0.1:{porta}/_/nunca/",
                                   "TORVANEL_PASTA_JOGO": os.path.join(self.pasta, "jogo")})
        self.t.iniciar()
        self.t.esperar_pagina("launcher.html")

    def tearDown(self):
        self.t.encerrar()
        self.servidor.kill()
        self.servidor.wait(5)
        shutil.rmtree(self.pasta, ignore_errors=True)

    def test_a_janela_responde_enquanto_a_atualizacao_espera(self):
        r = self.t.executar_async("""
          const fim = [];
          ponte.invoke('jogo_atualizar', {}).then(v => fim.push({ok: v}), e => fim.push({erro: e}));
          const ou_nada = (p) => Promise.race([p.then(v => ({ok: v}), e => ({erro: e})),
                                               new Promise(r => setTimeout(() => r('sem resposta'), 5000))]);
          setTimeout(async () => {
            const estado = await ou_nada(ponte.invoke('jogo_estado', {}));
            const segunda = await ou_nada(ponte.invoke('jogo_atualizar', {}));
            done({estado, segunda, fim});
          }, 1000);""")
        self.assertEqual(r, {"estado": {"ok": None}, "segunda": {"erro": "já está atualizando"}, "fim": []})


if __name__ == "__main__":
    unittest.main(verbosity=2)
