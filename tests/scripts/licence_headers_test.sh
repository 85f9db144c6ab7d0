#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source, script and data file that can carry a comment names its licence near its top.
# Files without a comment syntax (pictures, JSON, the fuzz inputs, the package's changelog and
# copyright, which state their licence in their own fields) and prose are left out.
cd "$1" || exit 1
missing=$(find . \( -path ./.git -o -path './build*' -o -path ./fuzz/corpus -o -path ./docs \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.in' -o -name '*.sh' -o -name '*.py' \
    -o -name '*.cmake' -o -name 'CMakeLists.txt' -o -name '*.supp' -o -name '*.desktop' \
    -o -name '*.xml' -o -name '*.svg' -o -name '*.qrc' -o -name '*.1' -o -path ./.ci/run \
    -o -name .gitignore -o -name lintian-overrides \) -print |
  grep -v '^./dist/changelog.Debian.in$' |
  while read -r f; do
    head -n 3 "$f" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' || echo "$f"
  done)
if [ -n "$missing" ]; then
  echo "Files without an SPDX-License-Identifier line near their top:"
  echo "$missing"
  exit 1
fi
