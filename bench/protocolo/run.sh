#!/usr/bin/env bash
# Figures of the jogo scheme: one request for a listed 16 KiB file with a 2,000-entry installed
# list (median, and its ratio to the floor measured in the same run).
#   bench/protocolo/run.sh [build-folder]   (default: build)
set -euo pipefail
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-${TORVANEL_BUILD:-$raiz/build}}"
cmake --build "$build" --target bench_protocolo -j "${TORVANEL_JOBS:-2}" >/dev/null
saida=$(mktemp)
trap 'rm -f "$saida"' EXIT
"$build/bench/protocolo/bench_protocolo" --benchmark_repetitions=15 --benchmark_min_time=0.2 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$saida" 2>/dev/null
python3 - "$saida" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
med = {b["run_name"]: b["real_time"] for b in d["benchmarks"] if b.get("aggregate_name") == "median"}
def linha(nome, valor, unidade, op, alvo):
    ok = valor <= alvo
    print(f"{nome}: {valor:.3f} {unidade} (target {op} {alvo:g}) {'ok' if ok else 'FALHA'}")
pedido, piso = med["BM_pedido_arquivo"] / 1000.0, med["BM_piso"] / 1000.0
linha("protocolo_pedido_16kib_lista_2000_mediana", pedido, "ms", "<=", 1.0)
linha("protocolo_piso_mediana", piso, "ms", "<=", 1.0)
linha("protocolo_pedido_sobre_piso", pedido / piso, "x", "<=", 1.5)
PY
