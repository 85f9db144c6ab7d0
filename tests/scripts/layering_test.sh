#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The shared layer depends on nothing built on it: no file under src/Common includes a header
# of a form's unit (Unit1 to Unit5, About) or of the version unit (VInfoF).
found=$(grep -rnE '#include "(Unit[0-9]|About|VInfoF)/' "$1/src/Common")
if [ -n "$found" ]; then
  echo "src/Common reaches into the units built on it:"
  echo "$found"
  exit 1
fi
