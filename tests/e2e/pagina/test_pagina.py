"""The launcher page in the real window under Xvfb, through WebKitWebDriver: the page and its
pictures come from the executable's asset store, the settings survive a restart, and the
settings chosen in the dialog reach the game after "JOGAR"."""

import json
import os
import shutil
import sys
import tempfile
import unittest

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "lib"))
sys.path.insert(0, os.path.join(AQUI, "..", "jogo"))

import torvanel_e2e as e2e  # noqa: E402
import cenario_jogo as cj  # noqa: E402  (the sample game's scene: nginx, publication, "JOGAR")

CAPTURAS = os.path.join(e2e.BINARIOS, "capturas", "e2e-pagina")
ICONES = {"config": 65, "creditos": 72, "sair": 79, "noticias": 66, "conta": 66, "servidor": 65, "atualizar": 59}


def clicar(t, seletor):
    elemento = t._pedir("POST", "/element", {"using": "css selector", "value": seletor})
    t._pedir("POST", f"/element/{next(iter(elemento.values()))}/click", {})


def pronta(t):
    """Waits for the start-up flows: the window calls, news cards, the selector and the self-update line."""
    t.esperar_inicio()
    e2e.esperar(lambda: t.executar(
        "return document.querySelectorAll('#lista .nov').length > 0"
        " && document.getElementById('srvSel').options.length > 0"
        " && document.getElementById('attTx').textContent !== 'Procurando atualização…'"), 20,
        descricao="a página do launcher pronta")


def ajustes(t):
    clicar(t, "#btCfg")
    e2e.esperar(lambda: t.executar("return !document.getElementById('cfg').hidden"), 5, descricao="o diálogo")
    valores = t.executar("""
      const v = id => document.getElementById(id);
      return {tela: v('cfTela').value, tam: v('cfTam').value, gfx: v('cfGfx').value,
              mus: v('cfMus').value, efe: v('cfEfe').value, som: v('cfSom').checked};""")
    return valores


def escolher(t, valores):
    """Sets the dialog's controls as a user would leave them, then presses "Pronto"."""
    t.executar("""
      const v = arguments[0];
      for (const [id, valor] of Object.entries(v)) {
        const e = document.getElementById(id);
        if (e.type === 'checkbox') e.checked = valor; else e.value = valor;
        e.dispatchEvent(new Event('change', {bubbles: true}));
      }""", valores)
    clicar(t, "#cfOk")
    e2e.esperar(lambda: t.executar("return document.getElementById('cfg').hidden"), 5, descricao="o diálogo fechado")


def tamanho_da_janela(t, largura, altura, segundos=10):
    def certo():
        r = t.retangulo()
        return r if (r["width"], r["height"]) == (largura, altura) else None
    return e2e.esperar(certo, segundos, 0.1, f"a janela em {largura}x{altura}")


class PaginaNaJanela(unittest.TestCase):
    def test_pagina_e_figuras_do_armazem(self):
        with e2e.Torvanel() as t:
            pronta(t)
            self.assertEqual(t.titulo_pagina(), "TORVANEL")
            pagina = t.executar("""
              const fundo = getComputedStyle(document.getElementById('fundo')).backgroundImage.slice(5, -2);
              return {
                url: location.href,
                icones: [...document.querySelectorAll('img.ico')].map(i => [i.getAttribute('src'), i.complete, i.naturalWidth]),
                fundo: fundo === new URL('abertura_fundo.png', location.href).href,
                cartoes: document.querySelectorAll('#lista .nov').length,
                primeiro: document.querySelector('#lista .nov .t').textContent,
                servidores: [...document.getElementById('srvSel').options].map(o => o.value),
                versao: document.getElementById('versao').textContent,
                luzes: document.querySelectorAll('#fx i').length,
              };""")
            self.assertTrue(pagina["url"].split("?")[0].endswith("/launcher.html"), pagina["url"])
            self.assertNotIn("file:", pagina["url"])
            self.assertTrue(pagina["fundo"])
            for src, completo, largura in pagina["icones"]:
                nome = src[len("icones/"):-len(".png")]
                self.assertEqual((completo, largura), (True, ICONES[nome]), src)
            self.assertEqual(pagina["cartoes"], 12)
            self.assertTrue(pagina["primeiro"].startswith("Versão 140: "))
            self.assertEqual(pagina["servidores"], ["oficial", "local"])
            self.assertEqual(pagina["versao"], "Jogo ainda não baixado · app 0.140.1")
            self.assertEqual(pagina["luzes"], 24)
            # the background picture decodes from the store at its size
            fundo = t.executar_async("""
              const img = new Image();
              img.onload = () => done([img.naturalWidth, img.naturalHeight]);
              img.onerror = () => done(null);
              img.src = 'abertura_fundo.png';""")
            self.assertEqual(fundo, [384, 216])
            for caminho in ("launcher-config.json", "discord_posts.json", "icones/comunidade.png", "icones/pasta.png"):
                r = t.executar_async("fetch(arguments[0]).then(r => r.arrayBuffer().then(b => done([r.status, b.byteLength])),"
                                     " e => done(String(e)))", caminho)
                tamanho = os.path.getsize(os.path.join(e2e.FONTE, "app", caminho))
                self.assertEqual(r, [200, tamanho], caminho)
            # the window opens at 1280 x 720 and the page restores that size at start
            tamanho_da_janela(t, 1280, 720)
            os.makedirs(CAPTURAS, exist_ok=True)
            t.captura(os.path.join(CAPTURAS, "launcher.png"))

    def test_ajustes_sobrevivem_a_um_reinicio(self):
        perfil = e2e.Perfil()
        try:
            with e2e.Torvanel(perfil=perfil) as t:
                pronta(t)
                self.assertEqual(ajustes(t), {"tela": "janela", "tam": "1280x720", "gfx": "medio",
                                              "mus": "45", "efe": "70", "som": True})
                escolher(t, {"cfTam": "1600x900", "cfGfx": "leve", "cfMus": "20", "cfEfe": "85", "cfSom": False})
                tamanho_da_janela(t, 1600, 900)
                cj.escolher_servidor_local(t)
                e2e.esperar(lambda: t.executar("return localStorage.getItem('torvanel_servidor')") == "local", 5,
                            descricao="o servidor guardado")
                # "Fechar" closes the window and so ends the program, as a player leaves it
                try:
                    clicar(t, "#btSair")
                except e2e.WebDriverError:
                    pass  # the window may be gone before the click is answered
                t.esperar_fim()
            with e2e.Torvanel(perfil=perfil) as t:
                pronta(t)
                # the stored size is applied at start, and the dialog reads the stored values back
                tamanho_da_janela(t, 1600, 900)
                self.assertEqual(t.executar("return document.getElementById('srvSel').value"), "local")
                self.assertEqual(ajustes(t), {"tela": "janela", "tam": "1600x900", "gfx": "leve",
                                              "mus": "20", "efe": "85", "som": False})
                self.assertEqual(json.loads(t.executar("return localStorage.getItem('morvil_snd')")),
                                 {"on": False, "vs": 0.85, "vm": 0.2})
        finally:
            perfil.apagar()

    def test_jogar_leva_os_ajustes_ate_o_jogo(self):
        pub = cj.Publicacao(3)
        pasta = tempfile.mkdtemp(prefix="torvanel-pagina-")
        try:
            with cj.Nginx(pub.servido) as nginx, e2e.Torvanel(env={
                    "TORVANEL_JOGO_BASE": nginx.base, "TORVANEL_PASTA_JOGO": os.path.join(pasta, "jogo")}, watchdog=240) as t:
                pronta(t)
                ajustes(t)
                escolher(t, {"cfGfx": "alto", "cfMus": "30", "cfEfe": "60", "cfSom": True})
                # the official server stays selected: its address is https, so the game may be opened
                # with it even though the server itself cannot be reached from here
                self.assertEqual(t.executar("return document.getElementById('srvSel').value"), "oficial")
                cj.clicar_jogar(t)
                jogo = cj.esperar_jogo(t)
                self.assertEqual(jogo["gfx"], "alto")
                self.assertEqual(jogo["gfx_user"], "1")
                self.assertEqual(json.loads(jogo["snd"]), {"on": True, "vm": 0.3, "vs": 0.6})
                self.assertEqual(jogo["versao"], "3")
                with open(os.path.join(e2e.FONTE, "app", "launcher-config.json")) as f:
                    api = json.load(f)["servidores"][0]["api"]
                self.assertEqual(jogo["servidor"], api)
                os.makedirs(CAPTURAS, exist_ok=True)
                t.captura(os.path.join(CAPTURAS, "jogo.png"))
        finally:
            shutil.rmtree(pasta, ignore_errors=True)
            pub.apagar()


if __name__ == "__main__":
    unittest.main(verbosity=2)
