#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop entries are valid, and the login entry names the program in TryExec, so that a
# copy of it left in ~/.config/autostart after the package is removed does nothing.
cd "$1" || exit 1
command -v desktop-file-validate >/dev/null || { echo "SKIP: desktop-file-validate is not installed"; exit 77; }
status=0
grep -qx 'TryExec=quorvel' dist/quorvel-check.desktop || { echo "dist/quorvel-check.desktop: no TryExec=quorvel"; status=1; }
for entry in dist/io.github.quorvel.Quorvel.desktop dist/quorvel-check.desktop; do
  desktop-file-validate "$entry" || status=1
done
exit $status
