"""One 64 MiB file fetched by the game page through the jogo scheme, side by side with the same
fetch in a bare WebKitGTK window whose scheme answers the same size from memory
(bench_protocolo_janela_nua): the web view's own bound. Both windows are driven by WebKitWebDriver
and run the same script in the page; rounds alternate between them.

Memory is the peak resident size during the request above the resident size just before it
(peak counter reset through /proc/PID/clear_refs), for the UI process (the launcher, or the bare
window) and for the web process, each on its own.

  grande.py NUA_EXECUTAVEL     (the launcher and torvanel-assinar come from TORVANEL_BINARIOS)
Prints "name: value unit (target op value) ok|FALHA" lines, and on standard error the bare
window's figures (against TORVANEL_PISO_64MIB_MS, the read and hash of a 64 MiB file, when given)
and those of eight requests at once."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e", "jogo"))

import cenario_jogo as cj  # noqa: E402
from cenario_jogo import e2e  # noqa: E402

MIB = 1024 * 1024
TAMANHO = 64 * MIB
RODADAS = int(os.environ.get("TORVANEL_BENCH_RODADAS", "9"))
# Bounds of every wait: one request, eight at once, and the whole run.
LIMITE_UM_S = 60
LIMITE_OITO_S = 240
LIMITE_TOTAL_S = 900

BUSCAR = """
const done = arguments[arguments.length - 1];
const n = arguments[0];
const t0 = performance.now();
Promise.all(Array.from({length: n}, () => fetch('grande.bin', {cache: 'no-store'}).then(r => {
  if (!r.ok) throw new Error('status ' + r.status);
  return r.arrayBuffer();
}))).then(bs => done({ms: performance.now() - t0, bytes: bs.map(b => b.byteLength)}),
          e => done({erro: String(e)}));"""


def instalar(pasta_jogo, raiz):
    """The sample game plus grande.bin, signed and laid out as an installed game folder."""
    fonte = os.path.join(raiz, "fonte")
    shutil.copytree(cj.JOGO_EXEMPLO, fonte)
    with open(os.path.join(fonte, "grande.bin"), "wb") as f:
        f.write(os.urandom(TAMANHO))
    pub = os.path.join(raiz, "pub")
    cj.publicar(fonte, 1, pub)
    os.makedirs(pasta_jogo)
    shutil.copy(os.path.join(pub, "manifest.json"), os.path.join(pasta_jogo, "instalado.json"))
    shutil.copy(os.path.join(pub, "manifest.sig"), os.path.join(pasta_jogo, "instalado.sig"))
    shutil.copytree(os.path.join(pub, "arquivos"), os.path.join(pasta_jogo, "arquivos"))


def status_kib(pid, campo):
    try:
        with open(f"/proc/{pid}/status") as f:
            for linha in f:
                if linha.startswith(campo + ":"):
                    return int(linha.split()[1])
    except OSError:
        pass
    return 0


def processos(t):
    """{"ui": [pids], "web": [pids]} of one window."""
    web = []
    for pid in t.pids():
        try:
            if os.path.basename(os.readlink(f"/proc/{pid}/exe")).startswith("WebKitWebProcess"):
                web.append(pid)
        except OSError:
            pass
    return {"ui": t.pids_launcher(), "web": web}


def pedir(t, n, limite_s):
    """n fetches of grande.bin at once: (ms, {"ui": KiB, "web": KiB} of peak above before)."""
    procs = processos(t)
    antes = {k: sum(status_kib(p, "VmRSS") for p in ps) for k, ps in procs.items()}
    for ps in procs.values():
        for p in ps:
            with open(f"/proc/{p}/clear_refs", "w") as f:
                f.write("5")  # the peak resident size starts again from the current one
    r = t._pedir("POST", "/execute/async", {"script": BUSCAR, "args": [n]}, timeout=limite_s + 10)
    if "erro" in r or r["bytes"] != [TAMANHO] * n:
        sys.exit(f"grande.bin: {r}")
    pico = {k: sum(status_kib(p, "VmHWM") for p in ps) for k, ps in procs.items()}
    return r["ms"], {k: pico[k] - antes[k] for k in procs}


def abrir_jogo(t):
    t.esperar_pagina("launcher.html", 30)
    url = t.invocar("jogo_abrir", {"api": "http://127.0.0.1:3000", "cfg": None})["ok"]
    t.navegar(url)
    t.esperar_pagina("index.html", 30)


def main():
    nua = sys.argv[1]
    raiz = tempfile.mkdtemp(prefix="bench-grande-")
    try:
        pasta_jogo = os.path.join(raiz, "jogo")
        instalar(pasta_jogo, raiz)
        env = {"TORVANEL_PASTA_JOGO": pasta_jogo}
        with e2e.Torvanel(env=env, watchdog=LIMITE_TOTAL_S) as lancador, \
                e2e.Torvanel(env=env, watchdog=LIMITE_TOTAL_S, executavel=nua) as janela_nua:
            abrir_jogo(lancador)
            janela_nua.esperar_pagina("index.html", 30)
            for t in (lancador, janela_nua):
                t.definir_timeouts(script=LIMITE_OITO_S * 1000)
            medidas = {"torvanel": [], "nua": []}
            for i in range(-1, RODADAS):  # a first uncounted round warms both
                for nome, t in (("nua", janela_nua), ("torvanel", lancador)):
                    m = pedir(t, 1, LIMITE_UM_S)
                    if i >= 0:
                        medidas[nome].append(m)
            oito = {nome: pedir(t, 8, LIMITE_OITO_S) for nome, t in (("nua", janela_nua), ("torvanel", lancador))}
    finally:
        shutil.rmtree(raiz, ignore_errors=True)

    def mediana(nome, f):
        return statistics.median(f(m) for m in medidas[nome])

    t_t, t_n = mediana("torvanel", lambda m: m[0]), mediana("nua", lambda m: m[0])

    def linha(nome, valor, unidade, alvo):
        print(f"{nome}: {valor:.3f} {unidade} (target <= {alvo:g}) {'ok' if valor <= alvo else 'FALHA'}")

    # Times are printed for reading; the ratio to the bare window is judged.
    print(f"protocolo_pagina_64mib_mediana: {t_t:.2f} ms")
    print(f"protocolo_janela_nua_64mib_mediana: {t_n:.2f} ms")
    linha("protocolo_pagina_64mib_sobre_janela_nua", t_t / t_n, "x", 1.1)
    # The launcher's own process holds the file it read; the web process's share is the web
    # view's, bounded by the bare window's.
    ui_t = mediana("torvanel", lambda m: m[1]["ui"]) / 1024
    web_t, web_n = (mediana(n, lambda m: m[1]["web"]) / 1024 for n in ("torvanel", "nua"))
    linha("protocolo_pagina_64mib_memoria_ui_acima_de_antes", ui_t, "MiB", 2 * TAMANHO / MIB)
    linha("protocolo_pagina_64mib_memoria_web_acima_de_antes", web_t, "MiB", round(1.1 * web_n, 2))
    (o_t, mo_t), (o_n, mo_n) = oito["torvanel"], oito["nua"]
    piso = os.environ.get("TORVANEL_PISO_64MIB_MS")
    print(f"protocolo_janela_nua_64mib: {t_n:.0f} ms"
          + (f" = {t_n / float(piso):.1f}x o piso de {float(piso):.0f} ms" if piso else "")
          + f"; memória acima de antes ui {mediana('nua', lambda m: m[1]['ui']) / 1024:.0f} MiB"
          f" web {web_n:.0f} MiB ({RODADAS} rodadas)", file=sys.stderr)
    print(f"protocolo_oito_64mib: página {o_t:.0f} ms, janela nua {o_n:.0f} ms; memória acima de antes: "
          f"página ui {mo_t['ui'] / 1024:.0f} MiB web {mo_t['web'] / 1024:.0f} MiB, "
          f"janela nua ui {mo_n['ui'] / 1024:.0f} MiB web {mo_n['web'] / 1024:.0f} MiB", file=sys.stderr)

if __name__ == "__main__":
    main()
