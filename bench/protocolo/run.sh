#!/usr/bin/env bash
# Figures of the jogo scheme: one request for a listed 16 KiB file with a 2,000-entry installed
# list (median, and its ratio to the floor measured in the same run: the list verified and the file
# read into a buffer already in memory and hashed); the same for a 64 MiB file; one 64 MiB file
# fetched by the game page in the window, beside a bare WebKitGTK window serving the same size from
# memory (grande.py); the time from "JOGAR" to the game's load-finished with everything installed.
# Only ratios are judged; times are printed for reading beside them.
#   bench/protocolo/run.sh [build-folder]   (default: build)
set -euo pipefail
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-${TORVANEL_BUILD:-$raiz/build}}"
cmake --build "$build" --target bench_protocolo -j "${TORVANEL_JOBS:-2}" >/dev/null
saida=$(mktemp)
piso=$(mktemp)
trap 'rm -f "$saida" "$piso"' EXIT
timeout 600 "$build/bench/protocolo/bench_protocolo" --benchmark_repetitions=15 --benchmark_min_time=0.2 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$saida" 2>/dev/null
python3 - "$saida" "$piso" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
med = {b["run_name"]: b["real_time"] for b in d["benchmarks"] if b.get("aggregate_name") == "median"}
def info(nome, valor, unidade):
    print(f"{nome}: {valor:.3f} {unidade}")
def razao(nome, valor, alvo):
    print(f"{nome}: {valor:.3f} x (target <= {alvo:g}) {'ok' if valor <= alvo else 'FALHA'}")
pedido, piso = med["BM_pedido_arquivo"] / 1000.0, med["BM_piso"] / 1000.0
info("protocolo_pedido_16kib_lista_2000_mediana", pedido, "ms")
info("protocolo_piso_mediana", piso, "ms")
razao("protocolo_pedido_sobre_piso", pedido / piso, 1.5)
grande, piso_grande = med["BM_pedido_grande"], med["BM_piso_grande"]
info("protocolo_pedido_64mib_mediana", grande, "ms")
info("protocolo_piso_64mib_mediana", piso_grande, "ms")
razao("protocolo_pedido_64mib_sobre_piso", grande / piso_grande, 1.3)
open(sys.argv[2], "w").write(f"{piso_grande:.3f}")
PY

# "JOGAR" to the game's load-finished with everything installed, in the real window of the test
# build (configured when missing; only the launcher and the signer are built), under a private
# Xvfb when there is no display.
teste="${TORVANEL_BUILD_TESTE:-$raiz/build-teste}"
TORVANEL_ALVOS="torvanel torvanel-assinar bench_protocolo_janela_nua" bash "$raiz/scripts/compilar" "$teste" -DTORVANEL_TESTE=ON -DTORVANEL_BENCH=ON >/dev/null
export TORVANEL_BINARIOS="$teste" TORVANEL_EXECUTAVEL="$teste/src/main/torvanel" PYTHONDONTWRITEBYTECODE=1
if [ -z "${DISPLAY:-}" ]; then
  numero=$(mktemp)
  Xvfb -displayfd 6 -screen 0 1920x1080x24 -nolisten tcp 6>"$numero" >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true; rm -f "$saida" "$piso" "$numero"' EXIT
  for _ in $(seq 100); do [ -s "$numero" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$numero")"
fi
TORVANEL_PISO_64MIB_MS=$(cat "$piso") timeout 900 python3 "$raiz/bench/protocolo/grande.py" "$teste/bench/protocolo/bench_protocolo_janela_nua" ||
  echo "protocolo_pagina_64mib_mediana: 0 ms (target > 0) FALHA"
timeout 300 python3 "$raiz/tests/e2e/jogo/demonstrar.py" medir 2>/dev/null | grep '^protocolo_' ||
  echo "protocolo_jogar_ate_jogo_instalado: 0 ms (target > 0) FALHA"
