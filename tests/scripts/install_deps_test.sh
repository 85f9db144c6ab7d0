#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# install-deps.sh against a scripted package database: it calls apt-get only for what is
# missing, only for the tier asked for, through sudo when not root, and is silent otherwise.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

# dpkg-query reports every package installed except those named in $work/missing.
cat >"$work/bin/dpkg-query" <<'SH'
#!/bin/sh
for last; do :; done
grep -qx "$last" "$FAKE/missing" 2>/dev/null && { echo "dpkg-query: no packages found matching $last" >&2; exit 1; }
printf 'install ok installed'
SH
for tool in apt-get sudo; do
  printf '#!/bin/sh\necho "%s $*" >>"$FAKE/calls"\n[ %s = sudo ] && exec "$@"\nexit 0\n' "$tool" "$tool" \
    >"$work/bin/$tool"
done
printf '#!/bin/sh\necho "${FAKE_UID:-0}"\n' >"$work/bin/id"
chmod +x "$work/bin/"*
export FAKE=$work PATH=$work/bin:$PATH

failures=0
expect() {   # name, expected output, expected calls, then the script's arguments
  local name=$1 want_out=$2 want_calls=$3 out calls
  shift 3
  rm -f "$work/calls"
  out=$(bash "$script" "$@" 2>&1) || { echo "FAIL $name: exit status $?"; failures=$((failures + 1)); return; }
  calls=$(cat "$work/calls" 2>/dev/null || true)
  if [ "$out" != "$want_out" ] || [ "$calls" != "$want_calls" ]; then
    printf 'FAIL %s\n  output: %s\n  calls:  %s\n' "$name" "$out" "$calls"
    failures=$((failures + 1))
  fi
}

: >"$work/missing"
expect "all there: silent, no apt-get" "" "" --test

printf 'lintian\n' >"$work/missing"
expect "a test tool missing: the default tier does not want it" "" ""
expect "a test tool missing: --test installs it alone" "Installing: lintian" \
  "apt-get update -qq
apt-get install -y -qq --no-install-recommends lintian" --test

printf 'qt6-svg-dev\nfonts-urw-base35\n' >"$work/missing"
FAKE_UID=1000 expect "not root: through sudo" "Installing: qt6-svg-dev fonts-urw-base35" \
  "sudo apt-get update -qq
apt-get update -qq
sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends qt6-svg-dev fonts-urw-base35
apt-get install -y -qq --no-install-recommends qt6-svg-dev fonts-urw-base35"

[ "$failures" -eq 0 ] && echo "install-deps.sh: all cases pass"
exit $((failures > 0))
