#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The build keeps each layer to the headers of the layers below it (src/CMakeLists.txt); this
# checks what a compiler cannot see:
# - every include of our own names its header from src/, so no path relative to the including
#   file reaches round that per-layer view;
# - each file's namespace is its folder's name (Gui for src/Common/Gui).
cd "$1/src" || exit 1
status=0

sources=$(find . \( -name '*.cpp' -o -name '*.h' -o -name '*.cpp.in' \) | sed 's|^\./||' | sort)

unrooted=$(for f in $sources; do
  sed -n 's/^#include "\([^"]*\)".*/\1/p' "$f" | while read -r h; do
    [ -f "$h" ] || echo "$f: \"$h\""
  done
done)
if [ -n "$unrooted" ]; then
  echo "Includes not named from src/:"
  echo "$unrooted"
  status=1
fi

wrong=$(for f in $sources; do
  want=$(basename "$(dirname "$f")")
  # VersionBlock.h keeps its helpers in a nested detail namespace.
  grep -oE '^namespace [A-Za-z_][A-Za-z0-9_]* \{' "$f" | awk '{print $2}' | while read -r n; do
    [ "$n" = "$want" ] || [ "$n" = detail ] || echo "$f: namespace $n"
  done
done)
if [ -n "$wrong" ]; then
  echo "Namespaces that are not their folder's name:"
  echo "$wrong"
  status=1
fi
exit $status
