# Shared by the bench/*/run.sh scripts (sourced).
# figura NAME VALUE UNIT OP TARGET: prints "NAME: VALUE UNIT (target OP TARGET) ok|FALHA",
# OP one of <= >= < >.
figura() {
  local nome="$1" valor="$2" unidade="$3" op="$4" alvo="$5" veredito
  if python3 -c "import sys; v,a=float(sys.argv[1]),float(sys.argv[2]); sys.exit(0 if v $op a else 1)" "$valor" "$alvo"; then
    veredito=ok
  else
    veredito=FALHA
  fi
  echo "$nome: $valor $unidade (target $op $alvo) $veredito"
}

# conteudo BYTES KEY: pseudo-random contents, fast: AES-CTR of zeros, one key per file (openssl
# ends by SIGPIPE once head has its bytes).
conteudo() {
  (set +o pipefail; openssl enc -aes-128-ctr -nosalt -pass "pass:$2" -pbkdf2 -in /dev/zero 2>/dev/null | head -c "$1")
}
agora() { date +%s.%N; }
conta() { awk "BEGIN { printf \"%.3f\", $1 }"; }
# info NAME VALUE UNIT: a figure without a target, for reading beside the others.
info() { printf '%s: %.3f %s\n' "$1" "$2" "$3"; }
# lado_a_lado PREPARE COMMAND...: side by side, each round runs every command once, in turn, each
# after PREPARE (untimed); the result is the best of $repeticoes (else TORVANEL_BENCH_REPETICOES,
# else 5) rounds for each, in seconds, in the variables named by the commands' names prefixed
# with "t_". Taking turns keeps a change in the machine's load from favouring one side.
lado_a_lado() {
  local preparar=$1; shift
  local c t0 t1 d v
  for c in "$@"; do unset "t_$c"; done
  for _ in $(seq "${repeticoes:-${TORVANEL_BENCH_REPETICOES:-5}}"); do
    for c in "$@"; do
      $preparar
      t0=$(agora); "$c"; t1=$(agora)
      d=$(conta "$t1 - $t0")
      [ -n "${TORVANEL_BENCH_DETALHE:-}" ] && echo "  $c: $d s" >&2
      v="t_$c"
      if [ -z "${!v:-}" ] || awk "BEGIN { exit !($d < ${!v}) }"; then printf -v "$v" '%s' "$d"; fi
    done
  done
}
