#!/usr/bin/env bash
# scripts/start-firebird-server never sets a password for a server it did not start: with a server
# running that does not listen where the script looks, and no password known, it stops with a notice
# and touches neither the security database nor the package's password file.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
pasta="$(mktemp -d)"
trap 'kill "${guarda:-}" 2>/dev/null || true; rm -rf "$pasta"' EXIT

# A server process by the package's name, unless a real one runs already.
if ! pgrep -x fbguard >/dev/null && ! pgrep -x firebird >/dev/null; then
  cp /bin/sleep "$pasta/fbguard"
  "$pasta/fbguard" 300 &
  guarda=$!
fi
# isql-fb would be how a password is set: a stand-in that leaves a mark.
mkdir "$pasta/bin"
printf '#!/bin/sh\ntouch "%s/isql-chamado"\n' "$pasta" >"$pasta/bin/isql-fb"
chmod +x "$pasta/bin/isql-fb"
printf '# the package file, without a password\n' >"$pasta/SYSDBA.password"
cp "$pasta/SYSDBA.password" "$pasta/antes"

codigo=0
PATH="$pasta/bin:$PATH" CALDORIA_FB_SENHA_DO_PACOTE="$pasta/SYSDBA.password" CALDORIA_FB_PORTA=1 \
  "$raiz/scripts/start-firebird-server" >"$pasta/saida" 2>"$pasta/erros" || codigo=$?

falhou=0
[ "$codigo" -ne 0 ] || { echo "o script não recusou (saída $codigo)"; falhou=1; }
[ ! -s "$pasta/saida" ] || { echo "o script imprimiu variáveis: $(cat "$pasta/saida")"; falhou=1; }
grep -q "já roda" "$pasta/erros" || { echo "sem o aviso: $(cat "$pasta/erros")"; falhou=1; }
[ ! -e "$pasta/isql-chamado" ] || { echo "o script tentou mudar a senha"; falhou=1; }
cmp -s "$pasta/antes" "$pasta/SYSDBA.password" || { echo "o arquivo de senha mudou"; falhou=1; }
exit "$falhou"
