#!/usr/bin/env bash
# scripts/package asks apt for what building the package needs and nothing else: no Firebird server,
# which would start listening, nothing of the tests'. apt, dpkg's query and sudo are stand-ins that
# leave a mark (every package missing), and the build stops at its first cmake.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
pasta="$(mktemp -d)"
trap 'rm -rf "$pasta"' EXIT
mkdir "$pasta/bin"
printf '#!/bin/sh\nexit 1\n' >"$pasta/bin/dpkg-query"
printf '#!/bin/sh\necho "$*" >>"%s/apt"\n' "$pasta" >"$pasta/bin/apt-get"
printf '#!/bin/sh\n[ "$1" = -E ] && shift\nexec "$@"\n' >"$pasta/bin/sudo"
printf '#!/bin/sh\nexit 3\n' >"$pasta/bin/cmake"
chmod +x "$pasta/bin/"*

PATH="$pasta/bin:$PATH" CALDORIA_PKG_BUILD_DIR="$pasta/build" "$raiz/scripts/package" >/dev/null 2>&1 || true

pedidos="$(grep -E '(^| )install( |$)' "$pasta/apt" 2>/dev/null | tr ' ' '\n' | grep -v '^-' | sort -u || true)"
falhou=0
for precisa in cmake firebird-dev libfbclient2 qt6-base-dev qt6-svg-dev libxlsxwriter-dev dpkg-dev; do
  grep -qxF "$precisa" <<<"$pedidos" || { echo "não pediu $precisa"; falhou=1; }
done
for sobra in firebird3.0-server firebird3.0-utils libgtest-dev clang lintian debootstrap; do
  ! grep -qxF "$sobra" <<<"$pedidos" || { echo "pediu $sobra, que o pacote não usa"; falhou=1; }
done
exit "$falhou"
