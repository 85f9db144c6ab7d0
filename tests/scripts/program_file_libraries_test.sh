#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The program file links the C++ library alone (and a sanitizer's runtime): --notify with
# nothing due and --version must not pay for loading Qt or libical, which its private library
# holds. That library in turn leaves printing and libical to the modules beside it, which a
# print or a calendar command loads, and each exports its one entry point.
# Usage: program_file_libraries_test.sh PROGRAM LIBRARY PRINT_MODULE CALENDAR_MODULE
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
extra=$(needed "$1" | grep -vE '^lib(c|m|stdc\+\+|gcc_s|dl|asan|ubsan)\.so')
if [ -n "$extra" ]; then
  echo "$1 links more than the C++ library:"
  echo "$extra"
  exit 1
fi
status=0
links() {
  needed "$1" | grep -q "^$2" || { echo "$1 does not link $2"; status=1; }
}
leaves() {
  ! needed "$1" | grep -q "^$2" || { echo "$1 links $2, which its module should hold"; status=1; }
}
# What the window part needs comes with the library; the rest with the modules.
links "$2" libQt6Widgets.so
leaves "$2" libQt6PrintSupport.so
leaves "$2" libical
links "$3" libQt6PrintSupport.so
links "$4" libical.so
for library in "$2" "$3" "$4"; do
  exported=$(nm -D --defined-only "$library" | awk '$2 ~ /^[TDBVWui]$/ {print $3}')
  [ "$(echo "$exported" | wc -l)" -eq 1 ] || { echo "$library exports more than its entry point:"; echo "$exported"; status=1; }
done
exit $status
