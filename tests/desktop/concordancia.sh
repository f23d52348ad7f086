#!/usr/bin/env bash
# The help of the program and of each command, the manual page and the bash completion name the same
# commands and options, and each command takes every option its help names. The build writes the
# manual's options and the completion from the program's declarations; the synopses are written by
# hand, and are checked here against each command's help.
#   concordancia.sh PROGRAM MANUAL_PAGE COMPLETION
set -euo pipefail
programa=$1 manual=$2
# shellcheck source=simular-completamento.sh
source "$(dirname "$0")/simular-completamento.sh" "$3"
# No display: words that ask for the window end at once. An empty folder: no file to complete.
export DISPLAY='' WAYLAND_DISPLAY='' QT_QPA_PLATFORM=''
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT
cd "$pasta"

casos=0 falhas=0
falhar() {
  echo "FALHA: $*" >&2
  falhas=$((falhas + 1))
}

# The commands the program's help lists, against those the completion offers first.
comandos=$("$programa" --help | sed -n '/^Comandos/,/^$/p' | awk 'NR > 1 && NF {print $1}' | LC_ALL=C sort)
casos=$((casos + 1))
[ -n "$comandos" ] && [ "$comandos" = "$(completar "conversor-caldoria ")" ] ||
  falhar "comandos da ajuda ($(echo $comandos)) e do completamento diferem"

# The options a command's synopsis in the manual names (the program's first one for ''), from its
# ".SY" to its ".YS".
sinopse() {
  local sy='.SY conversor\-caldoria'
  [ -n "$1" ] && sy=".SY \"conversor\\-caldoria $1\""
  SY=$sy awk '$0 == ENVIRON["SY"] {dentro = 1; next} dentro && /^\.YS/ {exit} dentro' "$manual" |
    grep -oE -- '\\-\\-[a-z\\-]+' | tr -d '\\' | LC_ALL=C sort
}

for comando in "" $comandos; do
  # The options of a help: the words "--name" that open its lines.
  opcoes=$("$programa" $comando --help | grep -oE '^ +(-h, )?--[a-z-]+' | grep -oE -- '--[a-z-]+' | LC_ALL=C sort)
  casos=$((casos + 1))
  [ "$opcoes" = "$(completar "conversor-caldoria ${comando:+$comando }--")" ] ||
    falhar "'$comando --help' e o completamento dão opções diferentes"
  casos=$((casos + 1))
  [ "$(grep -vxE -- '--(help|version)' <<<"$opcoes")" = "$(sinopse "$comando")" ] ||
    falhar "'$comando --help' e a sinopse do manual dão opções diferentes"
  for opcao in $opcoes; do
    casos=$((casos + 1))
    grep -qF -- "${opcao//-/\\-}" "$manual" || falhar "o manual não fala de $opcao"
    erro=$("$programa" $comando "$opcao" x </dev/null 2>&1 >/dev/null || true)
    [[ $erro != *"opção desconhecida"* ]] || falhar "'$comando' recusa $opcao, que a sua ajuda lista"
  done
done
for comando in $comandos; do
  casos=$((casos + 1))
  grep -q "^\.SY \"conversor\\\\-caldoria $comando\"" "$manual" || falhar "a sinopse do manual não traz $comando"
done

# GNU's rule: help that cannot be written fails.
casos=$((casos + 1))
if "$programa" --help >/dev/full 2>/dev/null; then falhar "--help para /dev/full saiu com 0"; fi

echo "$((casos - falhas)) passed, $falhas failed"
[ "$falhas" -eq 0 ]
