#!/usr/bin/env bash
# Figures of the launcher window, side by side with a bare WebKitGTK window on the same page from the
# same kind of scheme: time from process start to the page's load-finished, and resident memory of
# the whole process tree once loaded (medians of alternating runs).
#   bench/janela/run.sh [build-folder]
# The folder argument (bench/run's Release build) is not used: only the test build prints the
# load-finished mark, so both windows come from the test build in TORVANEL_BUILD_TESTE, else
# build-teste, configured when missing; only the two programs are built.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
build="${TORVANEL_BUILD_TESTE:-$raiz/build-teste}"
TORVANEL_ALVOS="torvanel bench_janela_referencia" bash "$raiz/scripts/compilar" "$build" -DTORVANEL_TESTE=ON -DTORVANEL_BENCH=ON >/dev/null
xvfb_pid=""
numero=$(mktemp)
trap '[ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null; rm -f "$numero"' EXIT
if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 6 -screen 0 1920x1080x24 -nolisten tcp 6>"$numero" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$numero" ] && break; sleep 0.1; done
  [ -s "$numero" ] || { echo "janela: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$numero")"
fi
python3 - "$build/src/main/torvanel" "$build/bench/janela/bench_janela_referencia" "$raiz/app" <<'PY'
import os, shutil, signal, statistics, subprocess, sys, tempfile, threading, time

torvanel, referencia, app = sys.argv[1:4]
RODADAS = int(os.environ.get("TORVANEL_BENCH_RODADAS", "7"))

def arvore(pid):
    filhos = {}
    for n in os.listdir("/proc"):
        if n.isdigit():
            try:
                ppid = int(open(f"/proc/{n}/stat").read().rsplit(")", 1)[1].split()[1])
                filhos.setdefault(ppid, []).append(int(n))
            except OSError:
                pass
    todos, fila = [], [pid]
    while fila:
        p = fila.pop()
        todos.append(p)
        fila += filhos.get(p, [])
    return todos

def rss_kib(pids):
    total = 0
    for p in pids:
        try:
            for l in open(f"/proc/{p}/status"):
                if l.startswith("VmRSS:"):
                    total += int(l.split()[1])
        except OSError:
            pass
    return total

def rodar(cmd, env):
    """Starts `cmd`, waits (at most 60 s) for its load-finished mark on standard error, lets the page
    settle, reads the memory of its process tree and kills it: (ms to the mark, MiB, MiB by process kind)."""
    inicio = time.monotonic()
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
    carregou, tempo = threading.Event(), [None]

    def ler():  # drains standard error to its end so that the process never blocks on it
        for linha in p.stderr:
            if b"load-finished" in linha and tempo[0] is None:
                tempo[0] = (time.monotonic() - inicio) * 1000.0
                carregou.set()
        carregou.set()

    leitor = threading.Thread(target=ler, daemon=True)
    leitor.start()
    carregou.wait(60)
    if tempo[0] is not None:
        time.sleep(3.0)  # let the page settle before reading memory
    pids = arvore(p.pid)
    mem = rss_kib(pids) / 1024.0
    por_tipo = {}
    for q in pids:
        tipo = tipo_processo(q, cmd[0])
        por_tipo[tipo] = por_tipo.get(tipo, 0.0) + rss_kib([q]) / 1024.0
    for q in pids:
        try:
            os.kill(q, signal.SIGKILL)
        except ProcessLookupError:
            pass
    p.wait(10)
    leitor.join(10)
    if tempo[0] is None:
        sys.exit(f"{cmd[0]}: no load-finished within 60 s")
    return tempo[0], mem, por_tipo

def tipo_processo(pid, programa):
    try:
        exe = os.readlink(f"/proc/{pid}/exe")
    except OSError:
        return "?"
    if exe == os.path.realpath(programa):
        return "janela"
    return os.path.basename(exe).replace("WebKit", "").lower()

medidas = {"torvanel": [], "referencia": []}
# One cache folder (fontconfig and the like) for every run, warmed by a first uncounted round; each
# run gets fresh data folders.
cache = tempfile.mkdtemp(prefix="bench-janela-cache-")
for i in range(-1, RODADAS):
    for nome in ("referencia", "torvanel"):
        casa = tempfile.mkdtemp(prefix="bench-janela-")
        env = {"PATH": os.environ["PATH"], "DISPLAY": os.environ["DISPLAY"], "HOME": casa,
               "XDG_DATA_HOME": os.path.join(casa, "dados"), "XDG_CACHE_HOME": cache,
               "XDG_RUNTIME_DIR": casa, "SHELL_MARCAR_CARGA": "1",
               # Outside addresses (the page's web fonts) fail at once instead of waiting on DNS.
               "http_proxy": "http://127.0.0.1:9", "https_proxy": "http://127.0.0.1:9", "no_proxy": "localhost,127.0.0.1"}
        cmd = [torvanel] if nome == "torvanel" else [referencia, app, os.path.join(casa, "dados", "ref")]
        m = rodar(cmd, env)
        if i >= 0:
            medidas[nome].append(m)
        shutil.rmtree(casa, ignore_errors=True)

shutil.rmtree(cache, ignore_errors=True)

def mediana(nome, k):
    return statistics.median(m[k] for m in medidas[nome])

t_t, t_r = mediana("torvanel", 0), mediana("referencia", 0)
m_t, m_r = mediana("torvanel", 1), mediana("referencia", 1)

def linha(nome, valor, unidade, alvo):
    print(f"{nome}: {valor:.2f} {unidade} (target <= {alvo:.2f}) {'ok' if valor <= alvo else 'FALHA'}")

# The launcher's own figures are printed for reading; what is judged is their relation to the
# reference measured in the same run.
print(f"janela_carga_torvanel_mediana: {t_t:.2f} ms")
linha("janela_carga_sobre_referencia", t_t / t_r, "x", 1.1)
print(f"janela_memoria_torvanel_mediana: {m_t:.2f} MiB")
linha("janela_memoria_acima_da_referencia", m_t - m_r, "MiB", 10)
print(f"janela_referencia: carga {t_r:.1f} ms, memória {m_r:.1f} MiB ({RODADAS} rodadas)", file=sys.stderr)
for nome in ("torvanel", "referencia"):
    tipos = sorted({k for m in medidas[nome] for k in m[2]})
    partes = ", ".join(f"{k} {statistics.median(m[2].get(k, 0.0) for m in medidas[nome]):.1f}" for k in tipos)
    print(f"janela_memoria_{nome}_por_processo: {partes} MiB", file=sys.stderr)
PY
