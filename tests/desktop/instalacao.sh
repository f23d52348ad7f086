#!/usr/bin/env bash
# `cmake --install` of the build tree into a scratch prefix: each file in its usual place and nothing
# else, the icon in every size, the menu entry valid for desktop-file-validate, the manual page without
# a warning from man, the completion found by bash-completion's own loader, the program's version, and
# the window's program found from the installed commands' program, which itself loads no Qt.
#   instalacao.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 versao=$2
prefixo=$(mktemp -d)
sozinho=$(mktemp -d)
trap 'rm -rf "$prefixo" "$sozinho"' EXIT
cmake --install "$build" --prefix "$prefixo" >/dev/null

casos=0 falhas=0
confere() {
  local descricao=$1
  shift
  casos=$((casos + 1))
  "$@" || { echo "FALHA: $descricao" >&2; falhas=$((falhas + 1)); }
}

lados=(16 22 24 32 48 64 128 256)
esperados=(
  bin/conversor-caldoria
  libexec/conversor-caldoria/conversor-caldoria-window
  share/applications/conversor-caldoria.desktop
  share/bash-completion/completions/conversor-caldoria
  share/conversor-caldoria/produto.sql
  share/doc/conversor-caldoria/changelog.gz
  share/doc/conversor-caldoria/copyright
  share/icons/hicolor/scalable/apps/conversor-caldoria.svg
  share/man/man1/conversor-caldoria.1.gz
)
for lado in "${lados[@]}"; do esperados+=("share/icons/hicolor/${lado}x${lado}/apps/conversor-caldoria.png"); done
instalados=$(cd "$prefixo" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
confere "os arquivos instalados: $(echo $instalados)" \
  test "$instalados" = "$(printf '%s\n' "${esperados[@]}" | LC_ALL=C sort)"

# A PNG's width and height stand in its header, from byte 16, as two big-endian 32-bit numbers.
medidas() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1 * 2^24 + $2 * 2^16 + $3 * 2^8 + $4, $5 * 2^24 + $6 * 2^16 + $7 * 2^8 + $8}'; }
for lado in "${lados[@]}"; do
  confere "o ícone de $lado pixels" test "$(medidas "$prefixo/share/icons/hicolor/${lado}x${lado}/apps/conversor-caldoria.png")" = "$lado $lado"
done
confere "o ícone SVG" grep -q 'viewBox="0 0 64 64"' "$prefixo/share/icons/hicolor/scalable/apps/conversor-caldoria.svg"

confere "desktop-file-validate" desktop-file-validate "$prefixo/share/applications/conversor-caldoria.desktop"

pagina="$prefixo/share/man/man1/conversor-caldoria.1.gz"
avisos=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$pagina" 2>&1 >/dev/null)
confere "a página de manual sem avisos: $avisos" test -z "$avisos"
confere "a versão na página de manual" bash -c "zcat '$pagina' | grep -qF 'conversor\\-caldoria $versao'"

confere "a versão do programa" test "$("$prefixo/bin/conversor-caldoria" --version | head -n1)" = "conversor-caldoria $versao"

programa="$prefixo/bin/conversor-caldoria"
confere "o programa dos comandos não carrega o Qt" bash -c "! readelf -d '$programa' | grep -q 'NEEDED.*libQt'"
# Without a command the program becomes the window's: still running when the timeout ends it.
casa="$prefixo/casa"
mkdir -p "$casa"
set +e
HOME="$casa" XDG_CONFIG_HOME="$casa/config" XDG_DATA_HOME="$casa/dados" XDG_RUNTIME_DIR="$casa" \
  QT_QPA_PLATFORM=offscreen timeout 3 "$programa" 2>/dev/null
saida=$?
set -e
confere "a janela aberta pelo programa instalado (saiu com $saida)" test "$saida" = 124
# A program moved away from its window's says so, in Portuguese, with the system's reason last.
cp "$programa" "$sozinho/"
set +e
mensagem=$(QT_QPA_PLATFORM=offscreen timeout 10 "$sozinho/conversor-caldoria" 2>&1 >/dev/null)
saida=$?
set -e
confere "a janela que falta (saiu com $saida): $mensagem" bash -c "test $saida = 1 &&
  grep -qF 'não foi possível abrir a janela' <<<'$mensagem' && grep -qF 'Reinstale o pacote' <<<'$mensagem' &&
  test \"\$(tail -n1 <<<'$mensagem')\" = 'No such file or directory'"

# bash-completion finds a command's completion under each folder of XDG_DATA_DIRS.
carregado=$(XDG_DATA_DIRS="$prefixo/share" BASH_COMPLETION_USER_DIR=/nenhuma bash -c '
  source /usr/share/bash-completion/bash_completion
  __load_completion conversor-caldoria && complete -p conversor-caldoria')
confere "o completamento carregado: $carregado" test "$carregado" = "complete -F _conversor_caldoria conversor-caldoria"

echo "$((casos - falhas)) passed, $falhas failed"
[ "$falhas" -eq 0 ]
