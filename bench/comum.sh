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
