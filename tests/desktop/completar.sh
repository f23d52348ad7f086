#!/usr/bin/env bash
# The bash completion, run by bash-completion itself in a folder of sample files: the commands, each
# command's options, and for each option the files of its kind, by extension in either case.
#   completar.sh COMPLETION
set -euo pipefail
# shellcheck source=simular-completamento.sh
source "$(dirname "$0")/simular-completamento.sh" "$1"

pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT
cd "$pasta"
mkdir subpasta dados
touch a.xlsx B.XLS c.ods d.csv e.xlsm f.txt g.fdb H.GDB i.sql j.fods k.sql.gz
export XDG_DATA_HOME=$pasta/dados
mkdir -p dados/conversor-caldoria/copias
touch dados/conversor-caldoria/copias/loja_20261216-120000.sql dados/conversor-caldoria/copias/loja_20261217-120000.sql.gz

casos=0 falhas=0
confere() {
  local linha=$1 obtido esperado
  shift
  casos=$((casos + 1))
  obtido=$(completar "$linha")
  esperado=$(printf '%s\n' "$@" | LC_ALL=C sort)
  if [ "$obtido" != "$esperado" ]; then
    printf 'FALHA: "%s<TAB>"\n  esperado: %s\n  obtido:   %s\n' "$linha" "$(echo $esperado)" "$(echo $obtido)" >&2
    falhas=$((falhas + 1))
  fi
}

planilhas=(B.XLS a.xlsx c.ods d.csv e.xlsm j.fods dados subpasta)
confere "conversor-caldoria " converter planilha restaurar copias "${planilhas[@]}"
confere "conversor-caldoria co" converter copias
confere "conversor-caldoria --" --banco --planilha --help --version
confere "conversor-caldoria --planilha " "${planilhas[@]}"
confere "conversor-caldoria --banco g.fdb " "${planilhas[@]}"
confere "conversor-caldoria converter --" --planilha --banco --aba --ultima-linha --sql --usuario --sem-copia --verificar \
  --help --version
confere "conversor-caldoria converter --u" --ultima-linha --usuario
confere "conversor-caldoria converter --planilha " "${planilhas[@]}"
confere "conversor-caldoria converter --planilha=" "${planilhas[@]}"
confere "conversor-caldoria converter --banco " g.fdb H.GDB dados subpasta
confere "conversor-caldoria converter --banco=" g.fdb H.GDB dados subpasta
confere "conversor-caldoria converter --sql " i.sql dados subpasta
confere "conversor-caldoria converter --aba "
confere "conversor-caldoria planilha " "${planilhas[@]}"
confere "conversor-caldoria planilha a.xlsx --" --aba --ultima-linha --help --version
confere "conversor-caldoria restaurar " i.sql k.sql.gz dados subpasta \
  "$pasta/dados/conversor-caldoria/copias/loja_20261216-120000.sql" \
  "$pasta/dados/conversor-caldoria/copias/loja_20261217-120000.sql.gz"
confere "conversor-caldoria restaurar i" i.sql
confere "conversor-caldoria restaurar k" k.sql.gz
confere "conversor-caldoria restaurar x.sql --" --banco --usuario --sem-copia --outro-banco --help --version
confere "conversor-caldoria copias --" --banco --help --version
confere "conversor-caldoria copias --banco " g.fdb H.GDB dados subpasta

echo "$((casos - falhas)) passed, $falhas failed"
[ "$falhas" -eq 0 ]
