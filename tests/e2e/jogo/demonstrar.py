"""The main job on this machine: the sample game signed with the development key and served by
nginx on 127.0.0.1, the game server on localhost:3000, and the launcher pointed at them with a
temporary game folder.

  demonstrar.py janela                 opens the launcher for a person to use; returns when it closes
  demonstrar.py automatico DIR         drives the test build through WebDriver (DISPLAY may be Xvfb):
                                       once the page shows its news and the server's state, saves the
                                       window as DIR/launcher.png, presses "JOGAR" and saves the game's
                                       window as DIR/jogo.png (X captures of the window)
  demonstrar.py medir                  the same road twice; prints the time from the second "JOGAR"
                                       (everything installed) to the game's load-finished
"""

import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cenario_jogo as cj  # noqa: E402
from cenario_jogo import e2e  # noqa: E402


def ambiente(nginx, pasta):
    return {"TORVANEL_JOGO_BASE": nginx.base, "TORVANEL_PASTA_JOGO": os.path.join(pasta, "jogo")}


def janela(nginx, pasta):
    env = dict(os.environ)
    env.update(ambiente(nginx, pasta))
    print(f"launcher: {e2e.EXECUTAVEL}\n  TORVANEL_JOGO_BASE={nginx.base}\n  TORVANEL_PASTA_JOGO={pasta}/jogo\n"
          "Escolha o servidor \"Local (teste no PC)\" e aperte JOGAR; feche a janela para terminar.", flush=True)
    return subprocess.call([e2e.EXECUTAVEL], env=env)


def ate_o_jogo(t):
    """Selects the local server, waits for its status, presses "JOGAR" and waits for the game."""
    cj.escolher_servidor_local(t)
    e2e.esperar(lambda: t.executar("return document.getElementById('srvTx').textContent") in ("no ar", "fora do ar"),
                10, descricao="o estado do servidor")
    antes = cj.clicar_jogar(t)
    return antes, cj.esperar_jogo(t)


def pintado(t):
    """Returns once the page has drawn two frames after its fonts are ready (or 5 s have gone by
    waiting for them): what it shows now is in the window."""
    t.executar_async("Promise.race([document.fonts.ready, new Promise(r => setTimeout(r, 5000))])"
                     ".then(() => requestAnimationFrame(() => requestAnimationFrame(() => done(1))))")


def automatico(nginx, pasta, capturas):
    with e2e.Torvanel(env=ambiente(nginx, pasta), watchdog=240) as t:
        t.esperar_pagina("launcher.html")
        cj.escolher_servidor_local(t)
        e2e.esperar(lambda: t.executar("return document.getElementById('srvTx').textContent") == "no ar", 10,
                    descricao="o servidor do jogo no ar")
        e2e.esperar(lambda: t.executar("return document.querySelectorAll('#lista .nov').length") > 0, 10,
                    descricao="as novidades na página")
        pintado(t)
        lancador = cj.capturar(t, os.path.join(capturas, "launcher.png"), janela=True)
        _, jogo = ate_o_jogo(t)
        pintado(t)
        tela = cj.capturar(t, os.path.join(capturas, "jogo.png"), janela=True)
        print(f"jogo aberto: {jogo['url']}\n  morvil_gfx={jogo['gfx']} morvil_snd={jogo['snd']} versão={jogo['versao']}")
        print(f"capturas: {lancador}\n          {tela}")


def medir(nginx, pasta):
    with e2e.Torvanel(env=ambiente(nginx, pasta), watchdog=240) as t:
        t.esperar_pagina("launcher.html")
        inicio = t.url()
        ate_o_jogo(t)  # installs the game
        t.navegar(inicio)
        t.esperar_pagina("launcher.html")
        antes, jogo = ate_o_jogo(t)
        ms = jogo["carregado"] - antes
        print(f"protocolo_jogar_ate_jogo_instalado: {ms:.0f} ms")


def main():
    modo = sys.argv[1] if len(sys.argv) > 1 else "janela"
    pub = cj.Publicacao(versao=1)
    pasta = tempfile.mkdtemp(prefix="torvanel-pasta-")
    try:
        with contextlib.ExitStack() as pilha:
            nginx = pilha.enter_context(cj.Nginx(pub.servido))
            try:
                pilha.enter_context(cj.ServidorJogo(3000))
            except RuntimeError as e:
                if modo != "medir":
                    raise
                print(f"aviso: {e}; o launcher mostra o servidor fora do ar", file=sys.stderr)
            if modo == "janela":
                return janela(nginx, pasta)
            if modo == "automatico":
                automatico(nginx, pasta, os.path.abspath(sys.argv[2]))
            elif modo == "medir":
                medir(nginx, pasta)
            else:
                print(__doc__, file=sys.stderr)
                return 2
    finally:
        shutil.rmtree(pasta, ignore_errors=True)
        pub.apagar()
    return 0


if __name__ == "__main__":
    sys.exit(main())
