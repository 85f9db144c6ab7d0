#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program under a locale generated for it into the build tree, so the machine needs
# no locale installed system-wide. Usage: run-in-locale.sh LOCALE DIR PROGRAM [ARGS...]
set -euo pipefail
locale=$1 dir=$2
shift 2
if [ "$locale" != C.UTF-8 ]; then   # C.UTF-8 is built into the C library
  if [ ! -d "$dir/$locale" ]; then
    mkdir -p "$dir"
    scratch=$(mktemp -d "$dir/.gen.XXXXXX")
    # localedef reports harmless warnings with status 1; the result is what counts.
    localedef -i "${locale%%.*}" -f "${locale#*.}" "$scratch/$locale" 2>/dev/null || true
    if [ ! -f "$scratch/$locale/LC_TIME" ]; then
      rm -rf "$scratch"
      echo "SKIP: cannot generate the locale $locale (is the locales package installed?)"
      exit 77
    fi
    mv -T "$scratch/$locale" "$dir/$locale" 2>/dev/null || true   # a parallel run may have won
    rm -rf "$scratch"
  fi
  export LOCPATH=$dir
fi
export LC_ALL=$locale LANG=$locale
export QUORVEL_TEST_LOCALE=${locale%%.*}
exec "$@"
