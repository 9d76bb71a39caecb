#!/usr/bin/env bash
# Figures of the launcher window, side by side with a bare WebKitGTK window on the same page from the
# same kind of scheme: time from process start to the page's load-finished, and resident memory of
# the whole process tree once loaded (medians of alternating runs).
#   bench/janela/run.sh [build-folder]   (default: build-teste; a test build, which marks load-finished)
set -euo pipefail
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-${TORVANEL_BUILD_TESTE:-$raiz/build-teste}}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  bash "$raiz/scripts/compilar" "$build" -DTORVANEL_TESTE=ON >/dev/null
fi
cmake --build "$build" --target torvanel bench_janela_referencia -j "${TORVANEL_JOBS:-2}" >/dev/null
xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=":$((200 + RANDOM % 100))"
  Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 1
fi
trap '[ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null || true' EXIT
python3 - "$build/src/main/torvanel" "$build/bench/janela/bench_janela_referencia" "$raiz/app" <<'PY'
import os, shutil, signal, statistics, subprocess, sys, tempfile, time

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
    inicio = time.monotonic()
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
    tempo = None
    while True:
        linha = p.stderr.readline()
        if not linha:
            break
        if b"load-finished" in linha:
            tempo = (time.monotonic() - inicio) * 1000.0
            break
        if time.monotonic() - inicio > 60:
            break
    time.sleep(3.0)  # let the page settle before reading memory
    mem = rss_kib(arvore(p.pid)) / 1024.0
    for q in arvore(p.pid):
        try:
            os.kill(q, signal.SIGKILL)
        except ProcessLookupError:
            pass
    p.wait(10)
    if tempo is None:
        sys.exit(f"{cmd[0]}: no load-finished")
    return tempo, mem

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

linha("janela_carga_torvanel_mediana", t_t, "ms", 1.1 * t_r)
linha("janela_carga_sobre_referencia", t_t / t_r, "x", 1.1)
linha("janela_memoria_torvanel_mediana", m_t, "MiB", m_r + 10)
linha("janela_memoria_acima_da_referencia", m_t - m_r, "MiB", 10)
print(f"janela_referencia: carga {t_r:.1f} ms, memória {m_r:.1f} MiB ({RODADAS} rodadas)", file=sys.stderr)
PY
