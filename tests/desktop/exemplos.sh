#!/usr/bin/env bash
# The manual page's examples, as a user who has only the package would type them: the test database
# made, the sample list converted into it and listed, the same through the script and isql-fb, the
# copies listed. As that user: root runs them as nobody, whom /tmp/firebird (a server's, as a rule)
# does not serve. Only the server's example is left out. The program, the schema and the sample list
# stand where the package puts them, in a scratch folder of the test's own.
#   exemplos.sh PROGRAM MANUAL_PAGE SCHEMA SAMPLE_LIST
set -euo pipefail
programa=$1 manual=$2 esquema=$3 lista=$4
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT
mkdir -p "$pasta/bin" "$pasta/casa" "$pasta/run"
cp "$programa" "$pasta/bin/conversor-caldoria"
cp "$esquema" "$pasta/produto.sql"
cp "$lista" "$pasta/casa/produtos.xlsx"
chmod 0755 "$pasta"
chmod 0700 "$pasta/run"

# The examples' blocks, as man shows them, with the schema where the package puts it.
sed -n '/^\.SH EXEMPLOS/,/^\.SH /p' "$manual" | awk '/^\.nf/ {dentro=1; next} /^\.fi/ {dentro=0; print "#"; next} dentro' |
  sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\e/\\/g' -e "s|/usr/share/conversor-caldoria/produto.sql|$pasta/produto.sql|" \
    -e '/^ISC_PASSWORD=/,/^#$/d' \
    -e 's|copias/ARQUIVO.sql.gz|copias/"$(ls -t ~/.local/share/conversor-caldoria/copias \| head -n1)"|' \
    >"$pasta/exemplos.sh"

como_usuario=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R 65534:65534 "$pasta/casa" "$pasta/run"
  como_usuario=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
codigo=0
(cd "$pasta/casa" && env -i PATH="$pasta/bin:/usr/bin:/bin" HOME="$pasta/casa" XDG_RUNTIME_DIR="$pasta/run" \
  LANG=C.UTF-8 CALDORIA_PROCESSO_EXCEL="EXCEL-TESTE-$$.EXE" \
  "${como_usuario[@]}" bash -e -o pipefail "$pasta/exemplos.sh" >"$pasta/saida" 2>&1) || codigo=$?

falhas=0
falhar() {
  echo "FALHA: $*" >&2
  falhas=$((falhas + 1))
}
[ "$codigo" -eq 0 ] || falhar "os exemplos saíram com $codigo"
! grep -E "Statement failed|no permission|Houve um erro" "$pasta/saida" >&2 || falhar "um comando dos exemplos falhou"
[ "$(grep -c '^Conversão concluída com sucesso!' "$pasta/saida")" -eq 2 ] || falhar "as duas conversões não se concluíram"
grep -q "^000006 *Água sanitária D'ÁGUA 2L" "$pasta/saida" || falhar "a listagem não mostra o que foi gravado"
[ "$(grep -c 'Restauração concluída\|restaurad' "$pasta/saida")" -ge 1 ] || falhar "a restauração não se concluiu"
[ "$falhas" -eq 0 ] || { echo "--- os exemplos:"; cat "$pasta/exemplos.sh"; echo "--- o que disseram:"; cat "$pasta/saida"; } >&2
echo "$((6 - falhas)) passed, $falhas failed"
[ "$falhas" -eq 0 ]
