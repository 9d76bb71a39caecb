#!/usr/bin/env bash
# The re-check of an unchanged game, 1 GiB in 100 stored files, read from the page cache, side by
# side in one run with openssl hashing the same files:
#   - on as many threads as the update takes where the folder's device does not rotate (the
#     cores, at most 8), against `openssl dgst -sha256` run by `xargs -P` in as many processes
#   - pinned to one core (`taskset -c 0`), where the update hashes on its own thread, against
#     one `openssl dgst -sha256` pinned the same way
# The update's walk of the entries is timed whole, as the bench_rechecagem process.
# Usage: bench/rechecagem/run.sh [build-folder]   (default: $TORVANEL_BUILD, else build)
# The data lives in a temporary folder that is removed at the end.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
source "$raiz/bench/comum.sh"
build=${1:-${TORVANEL_BUILD:-$raiz/build}}
case "$build" in /*) ;; *) build="$raiz/$build" ;; esac
cmake --build "$build" --target bench_rechecagem -j "${TORVANEL_JOBS:-2}" >/dev/null
bench="$build/bench/rechecagem/bench_rechecagem"

dados=$(mktemp -d "${TMPDIR:-/tmp}/torvanel-bench-rechecagem.XXXXXX")
trap 'rm -rf "$dados"' EXIT

# 100 files of 10,737,418 bytes, each named by its SHA-256 as in the store.
loja="$dados/arquivos"
mkdir -p "$loja"
for i in $(seq -w 0 99); do
  conteudo 10737418 "r$i" >"$dados/novo"
  h=$(sha256sum "$dados/novo")
  mv "$dados/novo" "$loja/${h:0:64}"
done
cat "$loja"/* >/dev/null  # both sides read from the page cache

fios=$(( $(nproc) < 8 ? $(nproc) : 8 ))
por_processo=$(( (100 + fios - 1) / fios ))
echo "rechecagem.fios: $fios threads"
# The update's own choice for this folder (1 where its device rotates) and on one core.
echo "rechecagem.fios_desta_pasta: $("$bench" --fios "$loja") threads"
echo "rechecagem.fios_num_nucleo: $(taskset -c 0 "$bench" --fios "$loja") threads"

nosso_paralelo() { "$bench" "$loja" "$fios"; }
openssl_paralelo() { printf '%s\n' "$loja"/* | xargs -P "$fios" -n "$por_processo" openssl dgst -sha256 >/dev/null; }
nosso_num_nucleo() { taskset -c 0 "$bench" "$loja"; }
openssl_num_nucleo() { taskset -c 0 openssl dgst -sha256 "$loja"/* >/dev/null; }
lado_a_lado : nosso_paralelo openssl_paralelo nosso_num_nucleo openssl_num_nucleo
info rechecagem.paralela_1gib.tempo "$t_nosso_paralelo" s
info rechecagem.paralela_1gib.openssl_xargs "$t_openssl_paralelo" s
figura rechecagem.paralela_1gib.razao "$(conta "$t_nosso_paralelo / $t_openssl_paralelo")" x "<=" 1.2
info rechecagem.num_nucleo_1gib.tempo "$t_nosso_num_nucleo" s
info rechecagem.num_nucleo_1gib.openssl "$t_openssl_num_nucleo" s
figura rechecagem.num_nucleo_1gib.razao "$(conta "$t_nosso_num_nucleo / $t_openssl_num_nucleo")" x "<=" 1.15
