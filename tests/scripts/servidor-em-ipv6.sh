#!/usr/bin/env bash
# A server that listens on [::1] alone, as Debian's does when its /etc/hosts gives localhost ::1 too:
# scripts/start-firebird-server finds it there at once, names it so the tests reach it, and starts
# nothing. The server is a listener of the test's own on a port of its own; the commands that would
# start one or touch the system's folders are stand-ins that leave a mark.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
pasta="$(mktemp -d)"
trap 'kill "${ouvinte:-}" 2>/dev/null || true; rm -rf "$pasta"' EXIT

# Takes a free port on [::1], prints it, and accepts until killed.
python3 -c '
import socket, sys
s = socket.socket(socket.AF_INET6)
s.bind(("::1", 0))
s.listen(16)
print(s.getsockname()[1], flush=True)
while True:
    s.accept()[0].close()
' >"$pasta/porta" &
ouvinte=$!
for _ in $(seq 1 100); do [ -s "$pasta/porta" ] && break; sleep 0.1; done
porta="$(cat "$pasta/porta")"
[ -n "$porta" ] || { echo "o ouvinte não abriu a porta"; exit 1; }

mkdir "$pasta/bin" "$pasta/run"
for comando in su mkdir chown chmod; do
  real="$(command -v "$comando")"
  # Only the test's own folder is really touched.
  printf '#!/bin/sh\ncase "$*" in *"%s"*) exec %s "$@";; esac\necho "%s $*" >>"%s/chamados"\n' \
    "$pasta" "$real" "$comando" "$pasta" >"$pasta/bin/$comando"
done
printf '#!/bin/sh\nexec "$@"\n' >"$pasta/bin/sudo"
chmod +x "$pasta/bin/"*
printf 'ISC_PASSWORD="segredo-do-teste"\n' >"$pasta/SYSDBA.password"

codigo=0
PATH="$pasta/bin:$PATH" XDG_RUNTIME_DIR="$pasta/run" CALDORIA_FB_SENHA_DO_PACOTE="$pasta/SYSDBA.password" \
  CALDORIA_FB_PORTA="$porta" "$raiz/scripts/start-firebird-server" >"$pasta/saida" 2>"$pasta/erros" || codigo=$?

# The tests name it localhost where localhost is ::1 too, by its address elsewhere.
if getent ahosts localhost | awk '{print $1}' | grep -qxF ::1; then host=localhost; else host='[::1]'; fi
falhou=0
[ "$codigo" -eq 0 ] || { echo "o script falhou (saída $codigo): $(cat "$pasta/erros")"; falhou=1; }
[ ! -e "$pasta/chamados" ] || { echo "o script tentou iniciar um servidor: $(cat "$pasta/chamados")"; falhou=1; }
servidor="$(bash -c "$(cat "$pasta/saida")"$'\necho "$CALDORIA_FB_SERVIDOR"')"
[ "$servidor" = "$host/$porta" ] || { echo "CALDORIA_FB_SERVIDOR=$servidor, não $host/$porta"; falhou=1; }
senha="$(bash -c "$(cat "$pasta/saida")"$'\ncat "$CALDORIA_FB_SENHA_ARQUIVO" 2>/dev/null')"
[ "$senha" = 'ISC_PASSWORD="segredo-do-teste"' ] || { echo "sem a senha no arquivo dos testes"; falhou=1; }
exit "$falhou"
