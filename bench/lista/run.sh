#!/usr/bin/env bash
# verificar_lista of 2,000 and 20,000 entries (median) against its floor measured in the same run
# (the Ed25519 check over the same bytes and a simdjson DOM parse of them whose entries are copied
# out), and sha256_hex of 64 MiB against `openssl speed -evp sha256` on the same machine (ratio of
# throughputs, openssl's over ours). Only the ratios are judged.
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
razao() { python3 -c "import sys; print(f'{float(sys.argv[1]) / float(sys.argv[2]):.3f}')" "$1" "$2"; }
for n in 2000 20000; do
  nosso=$(valor "verificar_lista/$n" real_time)
  piso=$(valor "piso_verificar_lista/$n" real_time)
  echo "verificar_lista_$n: $(ms "$nosso") ms"
  echo "piso_verificar_lista_$n: $(ms "$piso") ms"
  figura "verificar_lista_${n}_sobre_piso" "$(razao "$nosso" "$piso")" x "<=" 1.5
done

nosso=$(valor sha256_hex_64MiB bytes_per_second)
# openssl speed prints thousands of bytes per second; one block of 64 MiB, as sha256_hex is called.
openssl_k=$(openssl speed -evp sha256 -bytes 67108864 -seconds 3 2>/dev/null | awk '$1 == "sha256" { sub(/k$/, "", $2); print $2 }')
razao=$(python3 -c "import sys; print(f'{float(sys.argv[1]) * 1000 / float(sys.argv[2]):.3f}')" "$openssl_k" "$nosso")
figura sha256_hex_64MiB_vs_openssl "$razao" x "<=" 1.1
