#!/usr/bin/env bash
# verificar_lista of 2,000 and 20,000 entries (median), and sha256_hex of 64 MiB against
# `openssl speed -evp sha256` on the same machine (ratio of throughputs, openssl's over ours).
# The build folder: first argument, else TORVANEL_BUILD, else build-bench.
set -euo pipefail
pasta="$(realpath "${1:-${TORVANEL_BUILD:-build-bench}}")"
cd "$(dirname "$0")/../.."
. bench/comum.sh
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$pasta/bench/lista/bench_lista" --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null

valor() {  # valor NAME FIELD: the median aggregate's FIELD
  python3 - "$json" "$1" "$2" <<'PY'
import json, sys
dados = json.load(open(sys.argv[1]))
for b in dados["benchmarks"]:
    if b.get("run_name", "").split("/repeats:")[0] == sys.argv[2] and b.get("aggregate_name") == "median":
        print(b[sys.argv[3]])
        break
else:
    sys.exit("sem resultado para " + sys.argv[2])
PY
}

ms() { python3 -c "import sys; print(f'{float(sys.argv[1]):.3f}')" "$1"; }
figura verificar_lista_2000 "$(ms "$(valor verificar_lista/2000 real_time)")" ms "<=" 1
figura verificar_lista_20000 "$(ms "$(valor verificar_lista/20000 real_time)")" ms "<=" 10

nosso=$(valor sha256_hex_64MiB bytes_per_second)
# openssl speed prints thousands of bytes per second; one block of 64 MiB, as sha256_hex is called.
openssl_k=$(openssl speed -evp sha256 -bytes 67108864 -seconds 3 2>/dev/null | awk '$1 == "sha256" { sub(/k$/, "", $2); print $2 }')
razao=$(python3 -c "import sys; print(f'{float(sys.argv[1]) * 1000 / float(sys.argv[2]):.3f}')" "$openssl_k" "$nosso")
figura sha256_hex_64MiB_vs_openssl "$razao" x "<=" 1.1
