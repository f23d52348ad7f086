#!/usr/bin/env bash
# Every line of the README's table of messages names a test, and that test is one ctest runs: a
# message nobody checks does not get into the table.
#   mensagens.sh README BUILD_DIR
set -euo pipefail
readme=$1 build=$2

# The rows of the tables under "## Messages", up to the next section: their last cell's test names.
linhas=$(awk '/^## Messages$/ {dentro = 1; next} /^## / {dentro = 0} dentro && /^\| / && !/^\| situation / && !/^\|---/' "$readme")
[ -n "$linhas" ] || { echo "FALHA: a seção Messages do README não tem linhas" >&2; exit 1; }

testes=$(cd "$build" && ctest -N | sed -n 's/^ *Test *#[0-9]*: //p')
falhas=0 casos=0
while IFS= read -r linha; do
  casos=$((casos + 1))
  celula=$(awk -F'|' '{print $(NF - 1)}' <<<"$linha")
  nomes=$(grep -oE '`[^`]+`' <<<"$celula" | tr -d '`' || true)
  if [ -z "$nomes" ]; then
    echo "FALHA: linha sem teste: $linha" >&2
    falhas=$((falhas + 1))
    continue
  fi
  for nome in $nomes; do
    grep -qxF -- "$nome" <<<"$testes" || {
      echo "FALHA: o teste $nome, da linha \"${linha:0:80}…\", não está entre os testes" >&2
      falhas=$((falhas + 1))
    }
  done
done <<<"$linhas"
echo "$casos linhas, $falhas falhas"
[ "$falhas" -eq 0 ]
