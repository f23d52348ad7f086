# Sourced by the completion's tests: loads bash-completion and the tool's completion, and
#   completar LINE
# prints, one a line and sorted, what a TAB at the end of LINE offers, with the words split as bash
# splits them for completion ('=' a word of its own).
# shellcheck shell=bash
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion
# shellcheck source=/dev/null
source "$1"

completar() {
  local linha=$1 palavra
  local -a palavras=()
  read -ra palavras <<<"${linha//=/ = }"
  [[ $linha == *[\ =] ]] && palavras+=("")
  COMP_WORDS=("${palavras[@]}")
  COMP_CWORD=$((${#palavras[@]} - 1))
  COMP_LINE=$linha
  COMP_POINT=${#linha}
  COMPREPLY=()
  _conversor_caldoria conversor-caldoria "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  for palavra in "${COMPREPLY[@]}"; do printf '%s\n' "$palavra"; done | LC_ALL=C sort
}
