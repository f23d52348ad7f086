# bash completion for conversor-caldoria: its commands, each command's options, and the files each
# option takes by their extensions (bash-completion's _filedir matches them in either case).

_conversor_caldoria() {
  local cur prev words cword split
  _init_completion -s || return

  local planilhas='@(xlsx|xlsm|xls|ods|fods|csv)' bancos='@(fdb|fb|gdb)'
  local comandos='converter planilha restaurar copias'
  local comando=
  ((cword > 1)) && [[ " $comandos " == *" ${words[1]} "* ]] && comando=${words[1]}

  case $prev in
    --planilha)
      _filedir "$planilhas"
      return
      ;;
    --banco)
      _filedir "$bancos"
      return
      ;;
    --sql)
      _filedir sql
      return
      ;;
    --aba | --ultima-linha | --usuario)
      return
      ;;
  esac
  $split && return

  local opcoes
  case $comando in
    converter) opcoes='--planilha --banco --aba --ultima-linha --sql --usuario --sem-copia --verificar --help --version' ;;
    planilha) opcoes='--aba --ultima-linha --help --version' ;;
    restaurar) opcoes='--banco --usuario --sem-copia --outro-banco --help --version' ;;
    copias) opcoes='--banco --help --version' ;;
    *) opcoes='--banco --planilha --help --version' ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$opcoes" -- "$cur")
    return
  fi

  case $comando in
    '')
      # The first word is a command, or a workbook for the window.
      ((cword == 1)) && mapfile -t COMPREPLY < <(compgen -W "$comandos" -- "$cur")
      _filedir "$planilhas"
      ;;
    planilha)
      _filedir "$planilhas"
      ;;
    restaurar)
      # The copy: a script here or, before anything is typed, one of those the tool keeps.
      _filedir '@(sql|sql.gz)'
      local copias=${XDG_DATA_HOME:-$HOME/.local/share}/conversor-caldoria/copias
      [[ -z $cur ]] && mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -G "$copias/*.sql?(.gz)")
      ;;
  esac
}
complete -F _conversor_caldoria conversor-caldoria
