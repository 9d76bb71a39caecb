#!/usr/bin/env bash
# Update task against nginx on loopback, side by side with its peer, curl fetching the same files
# followed by openssl hashing them:
#   - full update of 1 GiB in 100 files (two game folders of 512 MiB, the most one list may name)
#   - full update of 2,000 files of 16 KiB
#   - second run over the unchanged 1 GiB, against openssl hashing the stored files
#   - peak resident memory while downloading one 64 MiB file, above the process before the update
# Usage: bench/atualizacao/run.sh [build-folder]   (default: $TORVANEL_BUILD, else build)
# The data lives in a temporary folder that is removed at the end.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
source "$raiz/bench/comum.sh"
build=${1:-${TORVANEL_BUILD:-$raiz/build}}
case "$build" in /*) ;; *) build="$raiz/$build" ;; esac
cmake --build "$build" --target torvanel-atualizar torvanel-assinar -j "${TORVANEL_JOBS:-2}" >/dev/null
atualizar="$build/tools/atualizar/torvanel-atualizar"
assinar="$build/tools/assinar/torvanel-assinar"
semente="$raiz/tests/fixtures/chaves/lista.sec"
repeticoes=${TORVANEL_BENCH_REPETICOES:-5}

dados=$(mktemp -d "${TMPDIR:-/tmp}/torvanel-bench-atualizacao.XXXXXX")
nginx_pid=""
limpar() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$dados"
}
trap limpar EXIT

# --- the games, published by the fixture signer -------------------------------------------------
# 1 GiB in 100 files of 10,737,418 bytes: 50 per list (536,870,900 bytes) plus an index.html of 8.
grande=10737418
for g in a b; do
  mkdir -p "$dados/fontes/$g"
  printf '<p>%s</p>' "$g" | head -c 8 >"$dados/fontes/$g/index.html"
  for i in $(seq -w 0 49); do conteudo "$grande" "$g$i" >"$dados/fontes/$g/d$i.bin"; done
done
# 2,000 files of 16 KiB (index.html one of them).
mkdir -p "$dados/fontes/p"
conteudo $((2000 * 16384)) p >"$dados/p.bin"
split -a 4 -d -b 16384 "$dados/p.bin" "$dados/fontes/p/f"
rm "$dados/p.bin"
mv "$dados/fontes/p/f1999" "$dados/fontes/p/index.html"
# One file of 64 MiB.
mkdir -p "$dados/fontes/m"
conteudo 67108864 m >"$dados/fontes/m/index.html"
for g in a b p m; do
  "$assinar" publicar "$semente" "$dados/fontes/$g" 1 "$dados/servidor/$g" >/dev/null
done
rm -rf "$dados/fontes"

# --- nginx on loopback ---------------------------------------------------------------------------
porta=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$dados/nginx"
cat >"$dados/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $dados/nginx/nginx.pid;
error_log $dados/nginx/error.log warn;
events { worker_connections 256; }
http {
  access_log off;
  client_body_temp_path $dados/nginx/body;
  proxy_temp_path $dados/nginx/proxy;
  fastcgi_temp_path $dados/nginx/fastcgi;
  uwsgi_temp_path $dados/nginx/uwsgi;
  scgi_temp_path $dados/nginx/scgi;
  default_type application/octet-stream;
  sendfile on;
  keepalive_requests 1000000;
  server { listen 127.0.0.1:$porta; root $dados/servidor; }
}
CONF
nginx -p "$dados/nginx" -c "$dados/nginx/nginx.conf" -e "$dados/nginx/error.log" &
nginx_pid=$!
for _ in $(seq 200); do
  curl -s --max-time 2 -o /dev/null "http://127.0.0.1:$porta/a/manifest.json" && break
  sleep 0.05
done
base="http://127.0.0.1:$porta"

# --- helpers -------------------------------------------------------------------------------------
atualizar_em() { # jogo base
  TORVANEL_PASTA_JOGO="$dados/jogo/$1" TORVANEL_JOGO_BASE="$base/$2/" "$atualizar" -q >/dev/null
}
lista_urls() { # grupos... -> one url per stored file of each group
  local g
  for g in "$@"; do
    for f in "$dados/servidor/$g/arquivos/"*; do echo "url = \"$base/$g/arquivos/${f##*/}\""; done
  done
}

# --- full update, 1 GiB in 100 files -------------------------------------------------------------
lista_urls a b >"$dados/urls-grande"
# Before each timed command: no game installed, and no dirty pages left by the one before, so
# that neither side pays for the other's writeback.
sem_jogo() { rm -rf "$dados/jogo" "$dados/curl"; mkdir -p "$dados/curl"; sync; }
nosso_grande() { atualizar_em a a && atualizar_em b b; }
curl_grande() { (cd "$dados/curl" && curl -s --fail --max-time 600 --remote-name-all -K "$dados/urls-grande"); }
par_grande() { curl_grande && openssl dgst -sha256 "$dados/curl/"* >/dev/null; }
lado_a_lado sem_jogo nosso_grande par_grande curl_grande
info atualizacao.completa_1gib.tempo "$t_nosso_grande" s
info atualizacao.completa_1gib.curl_mais_openssl "$t_par_grande" s
figura atualizacao.completa_1gib.razao "$(conta "$t_nosso_grande / $t_par_grande")" x "<=" 1.0
info atualizacao.completa_1gib.razao_so_curl "$(conta "$t_nosso_grande / $t_curl_grande")" x

# --- second run over the unchanged 1 GiB ---------------------------------------------------------
nada() { sync; }
atualizar_em a a && atualizar_em b b
hash_guardados() { openssl dgst -sha256 "$dados/jogo/a/arquivos/"* "$dados/jogo/b/arquivos/"* >/dev/null; }
lado_a_lado nada nosso_grande hash_guardados
info atualizacao.segunda_1gib.tempo "$t_nosso_grande" s
info atualizacao.segunda_1gib.openssl "$t_hash_guardados" s
figura atualizacao.segunda_1gib.razao "$(conta "$t_nosso_grande / $t_hash_guardados")" x "<=" 1.15

# --- full update, 2,000 files of 16 KiB ----------------------------------------------------------
lista_urls p >"$dados/urls-pequenos"
nosso_pequenos() { atualizar_em p p; }
par_pequenos() {
  (cd "$dados/curl" && curl -s --fail --max-time 600 --remote-name-all -K "$dados/urls-pequenos") &&
    (cd "$dados/curl" && openssl dgst -sha256 -- * >/dev/null)
}
lado_a_lado sem_jogo nosso_pequenos par_pequenos
info atualizacao.pequenos_2000.tempo "$t_nosso_pequenos" s
info atualizacao.pequenos_2000.curl_mais_openssl "$t_par_pequenos" s
figura atualizacao.pequenos_2000.razao "$(conta "$t_nosso_pequenos / $t_par_pequenos")" x "<=" 1.0

# --- memory while downloading one 64 MiB file ----------------------------------------------------
sem_jogo
read -r _ antes pico < <(TORVANEL_PASTA_JOGO="$dados/jogo/m" TORVANEL_JOGO_BASE="$base/m/" "$atualizar" -q --memoria | grep '^memoria')
figura atualizacao.memoria_64mib.acima_do_inicio "$(conta "($pico - $antes) / 1024")" MiB "<" 16
